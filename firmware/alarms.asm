; ----------------------------------------------------------------- alarms

        .equ LEFT1, 11          ; file 7 (0x7B/0x7C): alarm 1, minutes left, hex
        .equ LEFT2, 7           ; file 7 (0x77/0x78): alarm 2, minutes left, hex
        .equ SOUNDING, 15       ; file 7 (0x7F): 8 alarm 1, 1 alarm 2, 0 none

; The beeper: while an alarm sounds, in the first half of every second
; (with the mains off only its first sixth, a chirp); while a chime plays.
; R10 turns over every loop: a tone of some 300 Hz.
        .section 0
beep:   AT 7, SOUNDING
        MNEZ
        BR bring
        TCY 0                   ; idle: without the mains the time is kept
        TCY 0                   ; by counting loops, and a loop takes as
        TCY 0                   ; long with an alarm chirping as without
        TCY 0
        AT 2, CHIMEBEEP
        MNEZ
        BR bon
boff:   LDX 0
        TCY BEEPERLINE
        RSTR
        JMP alarms
bring:  LDX 0
        TCY MAINS
        MNEZ
        BR bring1
        TCY 1                   ; on the battery: a chirp, the first sixth
        MNEZ                    ; of every second
        BR boff
        TCY FLAGS
        BR bon
bring1: TCY FLAGS               ; on the mains: the first half
        TBIT1 0
        BR bon
        JMP boff
bon:    AT 1, BEEPT
        TBIT1 0
        BR bhi
        SBIT 0
        LDX 0
        TCY BEEPERLINE
        SETR
        JMP alarms
bhi:    RBIT 0
        LDX 0
        TCY BEEPERLINE
        RSTR
alarms: JMP alarms1

        .section 0
alarms1: AT 3, EVENTS           ; a second passed: the chime's length
        TBIT1 1
        BR asec
        TBIT1 0                 ; a minute passed: the alarms
        BR amin
        JMP loop
asec:   RBIT 1
        AT 2, CHIMEBEEP
        DMAN
        BR asec1
        JMP alarms1
asec1:  TAM
        JMP alarms1
amin:   RBIT 0
        JMP alarm1m

; Every minute: a snoozed alarm 1 counts to ringing again, a ringing or
; snoozed one counts its hour down and gives up at its end.
        .section 0
alarm1m: AT 2, SNOOZE1
        DMAN
        BR a1snz
        JMP a1left
a1snz:  TAM                     ; minutes of snooze to go
        MNEZ
        BR a1left
        AT 7, SOUNDING          ; the snooze is over: ring again
        TCMIY 8
        PHRASE 1
a1left: JMP a1left1

        .section 0
a1left1: AT 7, LEFT1
        MNEZ
        BR a1cnt
        TCY LEFT1 + 1
        MNEZ
        BR a1cnt
        JMP alarm2m             ; not ringing or snoozed
a1cnt:  TCY LEFT1
        DMAN
        BR a1lo
        TCMIY 15                ; borrow from the sixteens
        DMAN
a1lo:   TAM
        TCY LEFT1
        MNEZ
        BR a2go
        TCY LEFT1 + 1
        MNEZ
        BR a2go
        AT 2, SNOOZE1           ; an hour: give up
        TCMIY 0
        AT 7, SOUNDING
        TBIT1 3
        BR a1stop
a2go:   JMP alarm2m
a1stop: TCMIY 0
        JMP alarm2m

        .section 0
alarm2m: AT 3, SNOOZE2
        DMAN
        BR a2snz
        JMP a2left
a2snz:  TAM
        MNEZ
        BR a2left
        AT 7, SOUNDING
        TCMIY 1
        PHRASE 1
a2left: JMP a2left1

        .section 0
a2left1: AT 7, LEFT2
        MNEZ
        BR a2cnt
        TCY LEFT2 + 1
        MNEZ
        BR a2cnt
        JMP due1
a2cnt:  TCY LEFT2
        DMAN
        BR a2lo
        TCMIY 15
        DMAN
a2lo:   TAM
        TCY LEFT2
        MNEZ
        BR d1go
        TCY LEFT2 + 1
        MNEZ
        BR d1go
        AT 3, SNOOZE2
        TCMIY 0
        AT 7, SOUNDING
        TBIT1 3
        BR d1go                 ; alarm 1 sounds: leave it
        TCY SOUNDING
        TCMIY 0
d1go:   JMP due1

; An alarm that is on and whose time has come starts ringing; the other
; one, ringing or snoozed, stops. The time is said.
        .section 0
due1:   LDX 0
        TCY FLAGS
        TBIT1 2
        BR due1on
        JMP due2
due1on: SAMEM 2, due2a
        JMP due1h
due2a:  JMP due2

        .section 0
due1h:  SAMEH 2, due2b
        JMP ring1
due2b:  JMP due2

        .section 0
ring1:  AT 7, SOUNDING
        TCMIY 8
        AT 3, SNOOZE2           ; alarm 2 stops
        TCMIY 0
        TCY LEFT2
        LDX 7
        TCMIY 0
        TCMIY 0
        AT 7, LEFT1             ; an hour to go: 60 is 0x3C
        TCMIY 12
        TCMIY 3
        PHRASE 1
        JMP due2

        .section 0
due2:   LDX 0
        TCY FLAGS
        TBIT1 1
        BR due2on
        FJMP chimes
due2on: SAMEM 3, chim0
        JMP due2h
chim0:  FJMP chimes

        .section 0
due2h:  SAMEH 3, chim1
        JMP ring2
chim1:  FJMP chimes

        .section 0
ring2:  AT 7, SOUNDING
        TCMIY 1
        AT 2, SNOOZE1           ; alarm 1 stops
        TCMIY 0
        AT 7, LEFT1
        TCMIY 0
        TCMIY 0
        TCY LEFT2
        TCMIY 12
        TCMIY 3
        PHRASE 1
        FJMP chimes

; Chime and announce on the quarter hours their interval asks for: every
; 15 minutes (1) at every quarter, every 30 (2) at :00 and :30, every hour
; (3) at :00.
        .section 1
chimes: LDX 4
        TCY TEMP
        TCMIY 0                 ; TEMP: the quarter's level, 0 none
        LDX 0
        BNE 4, 0, qfive
        BNE 5, 0, q30
        AT 4, TEMP
        TCMIY 3
        JMP qgo
q30:    BNE 5, 3, qgo
        AT 4, TEMP
        TCMIY 2
        JMP qgo
qgo:    JMP chime2
qfive:  JMP qfive1

        .section 1
qfive1: LDX 0
        BNE 4, 5, qgo1
        BNE 5, 1, q45
        JMP q1
q45:    BNE 5, 4, qgo1
q1:     AT 4, TEMP
        TCMIY 1
qgo1:   JMP chime2

        .section 1
chime2: LDX 4
        BNE TEMP, 0, qchime
        FJMP loop
qchime: LDX 0                   ; chime: 0 < chime <= level
        TCY 14
        MNEZ
        BR qc1
        JMP qann
qc1:    TMA
        LDX 4
        TCY TEMP
        ALEM
        BR qc2
        JMP qann
qc2:    AT 2, CHIMEBEEP         ; two seconds of beeping
        TCMIY 2
qann:   JMP qann1

        .section 1
qann1:  LDX 0                   ; announce: 0 < announce <= level
        TCY 15
        MNEZ
        BR qa1
        FJMP loop
qa1:    TMA
        LDX 4
        TCY TEMP
        ALEM
        BR qa2
        FJMP loop
qa2:    BNE PHRASE, 0, qa3      ; not over other speech
        PHRASE 1
qa3:    FJMP loop

; Snooze/Date while an alarm sounds: it stops for nine minutes.
        .section 1
snooze: AT 7, SOUNDING
        TBIT1 3
        BR snz1
        AT 3, SNOOZE2
        TCMIY SNOOZEMIN
        JMP snzend
snz1:   AT 2, SNOOZE1
        TCMIY SNOOZEMIN
snzend: AT 7, SOUNDING
        TCMIY 0
        FJMP knext

; Alarm 1 On/Off: its on bit turns over; ringing or snoozed, it stops.
        .section 0
alarm1oo: LDX 0
        TCY FLAGS
        TBIT1 2
        BR a1off
        SBIT 2
        PHRASE 3
        JMP a1stp
a1off:  RBIT 2
        PHRASE 4
a1stp:  AT 7, SOUNDING
        TBIT1 3
        BR a1s
        JMP a1s2
a1s:    TCMIY 0
a1s2:   AT 2, SNOOZE1
        TCMIY 0
        AT 7, LEFT1
        TCMIY 0
        TCMIY 0
        JMP knext

        .section 0
alarm2oo: LDX 0
        TCY FLAGS
        TBIT1 1
        BR a2off
        SBIT 1
        PHRASE 5
        JMP a2stp
a2off:  RBIT 1
        PHRASE 6
a2stp:  AT 7, SOUNDING
        TBIT1 3
        BR a2s2                 ; alarm 1 sounds: leave it
        TCMIY 0
a2s2:   AT 3, SNOOZE2
        TCMIY 0
        AT 7, LEFT2
        TCMIY 0
        TCMIY 0
        JMP knext

; ------------------------------------------- phrases of the settings

; 3 "alarm one on", 4 "alarm one off", 5 "alarm two on", 6 "alarm two off".
        .section 1
pmore:  LDX 4
        BNE STEP, 0, pmo1
        SAY 2, WORD_ALARM - 32
        JMP sayword
pmo1:   BNE STEP, 1, pmo2
        TCY PHRASE
        TMA
        AC1AC 10                ; 5 and 6 carry
        BR pmtwo
        SAY 0, WORD_ONE
        JMP sayword
pmtwo:  SAY 0, WORD_TWO
        JMP sayword
pmo2:   BNE STEP, 2, pmend
        TCY PHRASE
        TBIT1 0                 ; 3 and 5: on
        BR pmon
        SAY 2, WORD_OFF - 32
        JMP sayword
pmon:   SAY 2, WORD_ON - 32
        JMP sayword
pmend:  SET PHRASE, 0
        FJMP scan
