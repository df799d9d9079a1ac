; Test program for the clock board (a call is taken only with status 1,
; so TDO, which leaves status 1, comes right before each CALL): shows "12:30" with the colon lit and,
; when Time is pressed, speaks from speech ROM address 0x010, then waits for
; Time to be let go. Runs on the open PLAs.

        .equ KEYS, 0            ; RAM cell (0, 0): the K lines of column 0
        .equ PDC, 7             ; R7: speech chip strobe
        .equ COLON, 6           ; R6: display line, the colon on digit 1

; A command or nibble n (1-15) to the speech chip; SEND0 sends 0. TDO
; leaves status 1 for the call.
.macro SEND n
        CLA
        AC1AC \n - 1
        TDO
        CALL send
.endm

.macro SEND0
        CLA
        TDO
        CALL send
.endm

        .page 15
start:  LDX 0
loop:   TCY 0
        CLA
        YNEA            ; Y = A: SL = 0, segments on O0-O6
        AC1AC 0         ; "1"
        TDO
        SETR            ; digit 0, and key column 0
        TKA
        TAM
        LDX 0
        RSTR
        TBIT1 0         ; K1 of column 0: Time
        BR talk
        TCY COLON
        SETR
        TCY 1
        CLA
        AC1AC 1         ; "2"
        TDO
        SETR
        LDX 0
        LDX 0
        LDX 0
        RSTR
        TCY COLON
        RSTR
        TCY 2
        CLA
        AC1AC 2         ; "3"
        TDO
        SETR
        LDX 0
        LDX 0
        LDX 0
        RSTR
        TCY 3
        CLA             ; "0"
        TDO
        SETR
        LDX 0
        LDX 0
        LDX 0
        RSTR
        BR loop
talk:   LDP speak
        BR speak

        .page 14
speak:  TCY 0
        CLA
        AC1AC 0         ; A = 1
        YNEA            ; Y != A: SL = 1, A onto CTL
        SEND 2          ; LOAD ADDRESS
        SEND0           ; nibble 0 (bits 0-3; dropped before the ROM is first read)
        SEND 2
        SEND 1          ; nibble 1: bits 4-7
        SEND 2
        SEND0           ; nibbles 2-4: 0
        SEND 2
        SEND0
        SEND 2
        SEND0
        SEND 10         ; SPEAK
        TCY 0
        SETR            ; column 0 again, to see Time let go
held:   TKA
        TAM
        TBIT1 0
        BR held
        RSTR
        LDP loop
        BR loop
send:   TCY PDC         ; a PDC pulse: the chip takes CTL on its fall
        SETR
        RSTR
        RETN
