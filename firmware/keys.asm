; ------------------------------------------------------------------- keys

; Once a round the first key down becomes a code: 1 Time, 2 Snooze/Date,
; 3 Alarm 2 On/Off, 4 Alarm 1 On/Off, 5 Announce, 6 Chime, 7 Minute
; Reverse, 8 Minute Forward, 9 Hour Reverse, 10 Hour Forward, 0 none. A
; code that is the same two rounds running is acted on once; held, the set
; keys (7 and up) again every second and a half, Chime and Announce after
; four seconds and then every second and a half.
        .equ CODE, 6            ; file 1: this round's key code
        .equ PREV, 13           ; file 1: the round before's
        .equ HANDLED, 14        ; file 1: the code acted on
        .equ REPEATOK, 5        ; file 1: half seconds since the key last acted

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
        TCY 3
        TBIT1 0
        BR kc7
        TBIT1 1
        BR kc8
        TCY 4
        TBIT1 0
        BR kc9
        TBIT1 1
        BR kc10
        CLA
        JMP kcode
kc1:    TCY 1                   ; TCY leaves status 1
        BR kcy
kc2:    TCY 2
        BR kcy
kc3:    TCY 3
        BR kcy
kc4:    TCY 4
        BR kcy
kc5:    TCY 5
        BR kcy
kc6:    TCY 6
        BR kcy
kc7:    TCY 7
        BR kcy
kc8:    TCY 8
        BR kcy
kc9:    TCY 9
        BR kcy
kc10:   TCY 10
kcy:    TYA
        JMP kcode

        .section 1
kcode:  LDX 1
        TCY CODE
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
kdone:  FJMP knext
krep0:  JMP krep
kact:   JMP kact1

        .section 1
krep:   LDX 1
        TCY CODE
        TMA
        AC1AC 10                ; codes 5 and up repeat
        BR krep1
        FJMP knext
krep1:  AC1AC 13                ; 7 and up: the set keys
        BR kset1
        TCY REPEATOK            ; Chime and Announce: after four seconds
        TMA                     ; held, then every second and a half
        AC1AC 7
        BR kca
        FJMP knext
kca:    TCY REPEATOK
        TCMIY 5
        BR krep2                ; TCMIY leaves status 1
kset1:  TCY REPEATOK            ; the set keys: every second and a half, so
        TMA                     ; that each value stays on the display long
        AC1AC 12                ; enough to become its text
        BR ks1
        FJMP knext
ks1:    TCY REPEATOK
        TCMIY 0
krep2:  TCY CODE
        TMA
        JMP kact2

        .section 1
kact1:  LDX 1
        TCY REPEATOK
        TCMIY 0                 ; a new press: the first repeat waits
kact2:  TCY HANDLED
        TAM
        TAY
        YNEC 1
        BR kd2
        PHRASE 1                ; Time: the time
        FJMP knext
kd2:    YNEC 2
        BR kd3
        AT 7, 15                ; Snooze/Date: snooze a sounding alarm ...
        MNEZ
        BR ksnz
        PHRASE 2                ; ... or the date
        FJMP knext
ksnz:   FJMP snooze
kd3:    YNEC 3
        BR kd4
        FJMP alarm2oo
kd4:    YNEC 4
        BR kd5
        FJMP alarm1oo
kd5:    YNEC 5
        BR kd6
        FJMP kann
kd6:    YNEC 6
        BR kset0
        FJMP kchime
kset0:  JMP kset

        .section 0
kann:   AT 0, 15                ; Announce: off, every 15, 30 minutes, hourly
        IMAC
        TAM
        AC1AC 11                ; 4 is 0
        BR kan0
        BR kan1                 ; (never: AC1AC left status 0)
kan0:   TCY 15
        TCMIY 0
kan1:   JMP knext

        .section 0
kchime: AT 0, 14                ; Chime, likewise
        IMAC
        TAM
        AC1AC 11
        BR kch0
        JMP knext
kch0:   TCY 14
        TCMIY 0
        JMP knext
