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
keys1:  AT 4, PHRASE            ; not while the clock talks, unless it says
        TMA                     ; the chime or announce setting (7 and up),
        AC1AC 8                 ; which a press may cut short
        BR kfree
        MNEZ
        BR kbusy
kfree:  LDX 1                   ; A counts the keys looked at
        CLA
        TCY 0
        AC1AC 0
        TBIT1 0
        BR kcy                  ; 1 Time
        AC1AC 0
        TBIT1 1
        BR kcy                  ; 2 Snooze/Date
        TCY 1
        AC1AC 0
        TBIT1 0
        BR kcy                  ; 3 Alarm 2 On/Off
        AC1AC 0
        TBIT1 1
        BR kcy                  ; 4 Alarm 1 On/Off
        AC1AC 0
        TBIT1 2
        BR kcy                  ; 5 Announce
        TCY 2
        AC1AC 0
        TBIT1 2
        BR kcy                  ; 6 Chime
        TCY 3
        AC1AC 0
        TBIT1 0
        BR kcy                  ; 7 Minute Reverse
        AC1AC 0
        TBIT1 1
        BR kcy                  ; 8 Minute Forward
        TCY 4
        AC1AC 0
        TBIT1 0
        BR kcy                  ; 9 Hour Reverse
        AC1AC 0
        TBIT1 1
        BR kcy                  ; 10 Hour Forward
        CLA
kcy:    JMP kcode
kbusy:  JMP kdone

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
        JMP kdone
krep1:  AC1AC 13                ; 7 and up: the set keys
        BR kset1
        TCY REPEATOK            ; Chime and Announce: after four seconds
        TMA                     ; held, then every second and a half
        AC1AC 7
        BR kca
        JMP kdone
kca:    TCY REPEATOK
        TCMIY 5
        BR krep2                ; TCMIY leaves status 1
kset1:  TCY REPEATOK            ; the set keys: every second and a half, so
        TMA                     ; that each value stays on the display long
        AC1AC 12                ; enough to become its text
        BR ks1
        JMP kdone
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
        JMP kdone
kd2:    YNEC 2
        BR kd3
        AT 7, 15                ; Snooze/Date: snooze a sounding alarm ...
        MNEZ
        BR ksnz
        PHRASE 2                ; ... or the date
        JMP kdone
ksnz:   JMP snooze
kd3:    YNEC 3
        BR kd4
        FJMP alarm2oo
kd4:    YNEC 4
        BR kd5
        FJMP alarm1oo
kd5:    YNEC 5
        BR kd6
        TCY 15                  ; Announce: cell 15
        BR kint0
kd6:    YNEC 6
        BR kset0
        TCY 14                  ; Chime: cell 14
kint0:  JMP kint
kset0:  JMP kset

; Chime and Announce (Y 14 or 15) step through off, every 15 or 30
; minutes and hourly, and the clock says the new setting.
        .section 1
kint:   LDX 0
        IMAC
        TAM
        AC1AC 11                ; 4 is 0
        BR kint1
        BR kint2
kint1:  CLA
        TAM
kint2:  TYA
        AC1AC 8                 ; phrase 7 for the chime, 8 for announce
        LDX 4
        TCY PHRASE
        TAMIYC
        TCMIY 0                 ; STEP
        JMP kdone
