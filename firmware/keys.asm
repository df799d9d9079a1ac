; ------------------------------------------------------------------- keys

; Once a round the first key down becomes a code: 1 Time, 2 Snooze/Date,
; 3 Alarm 2 On/Off, 4 Alarm 1 On/Off, 5 Announce, 6 Chime, 0 none. A code
; that is the same two rounds running is acted on once; Announce and Chime
; again every half second while held.
        .equ CODE, 6            ; file 1: this round's key code
        .equ PREV, 13           ; file 1: the round before's
        .equ HANDLED, 14        ; file 1: the code acted on
        .equ REPEATOK, 5        ; file 1: 1 at each half second

        .section 1
keys1:  LDX 1
        TCY 0
        TBIT1 0
        BR kc1
        TBIT1 1
        BR kc2
        TCY 1
        TBIT1 0
        BR kc3
        TBIT1 1
        BR kc4
        TBIT1 2
        BR kc5
        TCY 2
        TBIT1 2
        BR kc6
        CLA
        BR kcode
kc1:    TCY 1
        TYA
        BR kcode
kc2:    TCY 2
        TYA
        BR kcode
kc3:    TCY 3
        TYA
        BR kcode
kc4:    TCY 4
        TYA
        BR kcode
kc5:    TCY 5
        TYA
        BR kcode
kc6:    TCY 6
        TYA
kcode:  TCY CODE
        TAM
        TCY PREV
        MNEA
        BR kchg                 ; not steady yet
        TCY HANDLED
        MNEA
        BR kact                 ; steady and new
        MNEZ
        BR krep0                ; held: maybe again
        JMP kdone
kchg:   TAM                     ; remember it for the next round
        MNEZ
        BR kdone
        TCY HANDLED             ; all keys up: the next press counts
        TAM
kdone:  FJMP kcopy
krep0:  JMP krep
kact:   JMP kact1

        .section 1
krep:   LDX 1
        TCY REPEATOK
        MNEZ
        BR krep1
        FJMP kcopy
krep1:  TCMIY 0
        TCY CODE
        TMA
        AC1AC 10                ; codes 5 and 6 repeat
        BR krep2
        FJMP kcopy
krep2:  TCY CODE
        TMA
        JMP kact1

        .section 1
kact1:  LDX 1
        TCY HANDLED
        TAM
        TAY
        YNEC 1
        BR kd2
        PHRASE 1                ; Time: the time
        FJMP kcopy
kd2:    YNEC 2
        BR kd3
        AT 7, 15                ; Snooze/Date: snooze a sounding alarm ...
        MNEZ
        BR ksnz
        PHRASE 2                ; ... or the date
        FJMP kcopy
ksnz:   JMP snooze
kd3:    YNEC 3
        BR kd4
        JMP alarm2oo
kd4:    YNEC 4
        BR kd5
        JMP alarm1oo
kd5:    YNEC 5
        BR kchime0
        JMP kann
kchime0: JMP kchime

        .section 1
kann:   AT 0, 15                ; Announce: off, every 15, 30 minutes, hourly
        IMAC
        TAM
        AC1AC 11                ; 4 is 0
        BR kan0
        BR kan1                 ; (never: AC1AC left status 0)
kan0:   TCY 15
        TCMIY 0
kan1:   PHRASE 6
        FJMP kcopy

        .section 1
kchime: AT 0, 14                ; Chime, likewise
        IMAC
        TAM
        AC1AC 11
        BR kch0
        PHRASE 5
        FJMP kcopy
kch0:   TCY 14
        TCMIY 0
        PHRASE 5
        FJMP kcopy
