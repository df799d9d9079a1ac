; ----------------------------------------------------------------- alarms
;
; File 7 holds the alarms. Each has four cells from its base, alarm 2 at 7
; (0x77) and alarm 1 at 11 (0x7B):
;
;   base, base+1  minutes left of its hour, hex (0x3C as it starts)
;   base+2        minutes of snooze to go
;   base+3        8 while it rings or is snoozed
;
; 0x7F is the base of the alarm that sounds (11 alarm 1, 7 alarm 2, 0 none)
; and 0x76 the step of its sequence: 10 soft beeps x4, 9 pause, 8 louder
; x4, 7 and 6 pause, 5 the time, 4 louder x4, 3 pause, 2 loudest x4, 1
; pause, then 2 again. One routine serves both alarms, with the base of the
; one served in ALM.
        .equ ALM, 3             ; file 7 (0x73): the alarm served, by base
        .equ ACNT, 4            ; file 7 (0x74, 0x75): sixtieths left of the step
        .equ ASTEP, 6           ; file 7 (0x76): the sequence's step
        .equ SOUNDING, 15       ; file 7 (0x7F): the alarm sounding, by base
        .equ ALARM1, 11
        .equ ALARM2, 7
        .equ SNOOZEMIN, 9       ; minutes of a snooze

; The beeper. On the mains each sound is a tone: the line turns over at
; the tone's own rate (400 Hz to 2.5 kHz, which a small speaker plays)
; through the sixth, in a loop of its own (tone, below) that looks at K8
; in every period and moves the display on to its next digit every few
; periods. While an alarm sounds, in the first half of each second of a
; beeping step, loud by how long the line stays high in each period; else
; the chime's note or strike, if it plays. On the battery an alarm chirps
; in the first sixth of each second (chirp, below). The main loop comes
; here once the alarm's and the chime's sequences have taken the sixth's
; step.
        .section 0
beep:   LDX 0
        TCY MAINS
        MNEZ
        BR bmains
        TCY 1                   ; on the battery: the first sixth ...
        MNEZ
        BR boff
        AT 7, SOUNDING          ; ... of a second with an alarm: a chirp
        LDP chirp               ; (LDP leaves status 1: before the test)
        MNEZ
        BR chirp
boff:   LDX 0
        TCY BEEPERLINE
        RSTR
        JMP loop

; On the mains: the alarm, or the chime, or quiet.
bmains: AT 7, SOUNDING
        MNEZ
        BR balarm
        AT 1, CSTAGE
        MNEZ
        BR bchim0
        BR boff
balarm: LDX 0
        TCY FLAGS
        TBIT1 0
        BR bstep0
        BR boff
bstep0: JMP bstep
bchim0: JMP bchime

; The chirp on the battery: a tone of 52 instructions a period (1202 Hz),
; the line high for 2 of them, through the second's first sixth. The
; display is dark and the loops that keep the time wait meanwhile, so the
; chirp takes the sixth whole and the clock then counts it: 203 periods,
; 7 and then 14 rounds of 14 (a round's end makes its last period 6
; instructions longer), as long with the way in and out as the sixth's
; loops would have been (an hour of chirping keeps the time to 0.1 s). The
; periods are counted in cell 10, the beeper line's number, so that one Y
; serves the line and the count.
        .equ CHO, 9             ; file 1 (TONEM): the chirp's rounds to go
        .equ CHI, 10            ; file 1: its periods to go in the round
        .section 0
chirp:  LDX 1
        TCY CHO
        TCMIY 15                ; 15 rounds, the first of 7 periods
        TCMIY 7
        CLA                     ; 35 instructions more: the way in and out
        AC1AC 10                ; is as long as the sixth's loops would be
chw:    MNEZ
        AC1AC 14
        BR chw
chp:    TCY BEEPERLINE          ; (CHI)
        SETR
        DMAN                    ; the periods left, less 1
        RSTR
        TAM
        CLA
        AC1AC CHQN
chl:    MNEZ
        AC1AC 14
        BR chl
        TCY CHI
        MNEZ
        BR chp                  ; the round goes on
        TCMIY 14                ; the next round: 14 periods
        TCY CHO
        DMAN
        TAM
        MNEZ
        BR chp
        LDX 0                   ; the clock counts the sixth
        TCY 1
        TCMIY 1
        JMP boff
        .equ CHQN, 12


; The tone in TONEH and TONEL, TONEM periods a digit (see tone, below).
        .equ TONEH, 7           ; file 1 (0x17)
        .equ TONEL, 8           ; file 1 (0x18)
        .equ TONEM, 9           ; file 1 (0x19): periods a digit
        .equ TONEC, 10          ; file 1 (0x1A): periods left of this digit,
                                ; 15 while the next digit is lit

; The alarm's tone, 59 instructions a period (1059 Hz), as loud as its
; step: 2 loudest (high 29), 8 and 4 louder (high 5), 10 soft (high 1);
; the other steps are pauses.
;
; The chime's sound: none in a pause; in stage 14 the strike, 64
; instructions a period (977 Hz); else the melody's note at its place,
; TONEH from the melody (TONEL 0): 3, 5, 7 and 11 are 31, 35, 39 and 47
; instructions (2016, 1786, 1603 and 1330 Hz: near 1, 8/9, 4/5 and 2/3 of
; the first, the Westminster quarters' steps G sharp, F sharp, E and C
; sharp); the strike is the first note's octave below. The melody's places
; 16 and 1-7 are in file 2, 8-15 in file 3, from cell 11 on (0x2B-0x2F and
; 0x20-0x22, 0x3B-0x3F and 0x30-0x32), cells the alarms leave alone. A
; digit is lit for six periods of the alarm or the strike, nine of a
; note, so that each is lit in every display frame.
        .equ MELODY1, 2
        .equ MELODY2, 3
        .equ MELODYAT, 11
        .section 0
bstep:  AT 7, ASTEP
        TBIT1 0
        BR bcoff                ; odd steps: pauses
        TBIT1 1
        BR bst1
        LDX 1                   ; 8 and 4: louder
        TCY TONEH
        TCMIY 2
        TCMIY 10
        BR bsnd
bst1:   TBIT1 2
        BR bcoff                ; 6: a pause
        TBIT1 3
        BR bsoft
        LDX 1                   ; 2: loudest
        TCY TONEH
        TCMIY 14
        TCMIY 2
        BR bsnd
bsoft:  LDX 1                   ; 10: soft
        TCY TONEH
        TCMIY 0
        TCMIY 11
        BR bsnd
bchime: AT 4, CPAUSE
        TBIT1 3
        BR bcoff
        AT 1, CSTAGE
        TBIT1 0
        BR bcmel
        TCY TONEH               ; the strike
        TCMIY 15
        TCMIY 3
        BR bsnd
bcmel:  AT 4, CPOS
        TMA
        TBIT1 3
        BR bcm2
        AC1AC MELODYAT - 1      ; places 16 and 1-7: cell place + 11
        TAY
        LDX MELODY1
        BR bcnote
bcm2:   AC1AC MELODYAT - 9      ; places 8-15: cell place + 3
        TAY
        LDX MELODY2
bcnote: TMA
        LDX 1
        TCY TONEH
        TAMIYC
        TCMIY 0
        TCMIY 9                 ; nine periods a digit
        JMP tone
bsnd:   TCMIY 6                 ; six periods a digit
        JMP tone
bcoff:  JMP boff

; The tone loop (X 1, TONEH to TONEC set). A period is 25 + 2 TONEH + 3
; TONEL instructions (26 + 3 TONEL for a TONEH of 0), the line high for 2
; TONEH + 1 of them (1 for a TONEH of 0). K8 is looked at in each period:
; a rising edge counts a sixtieth, and the tenth, the sixth's end, is left
; to the main loop, which counts it with the sixth's work and comes back
; through beep. After TONEM periods the main loop takes one turn without
; its sequences (TONEC 15): it looks at K8 and the mains, serves the
; speech chip, lights the next digit, reads its key column and, once a
; round, acts on the keys, so that all of that carries on as in the main
; loop; knext then comes back here for the next period's high part.
        .section 0
tone:   TCY TONEL
        TMA
tlow:   MNEZ                    ; (three a turn)
        AC1AC 14
        BR tlow
tonehi: TCY TONEH
        TMA
        TCY BEEPERLINE
        AC1AC 14                ; carry unless TONEH is 0
        BR tlong
        SETR                    ; high for one instruction
        RSTR
        BR tk8
tlong:  SETR                    ; high for 2 TONEH + 1
thigh:  AC1AC 14
        BR thigh
        RSTR
tk8:    LDX 0
        TKA
        AC1AC 7                 ; K8 carries
        BR tkhi
        TCY KPREV               ; low
        TCMIY 0
        BR tdig
tkhi:   TCY KPREV
        MNEZ
        BR tdig                 ; high before too
        TCY 0                   ; a rising edge: a sixtieth
        IMAC
        TAM
        AC1AC 5
        BR tsix                 ; the tenth: the main loop's
        TCY KPREV
        TCMIY 1
        SET SINCE, 0
tdig:   LDX 1
        TCY TONEC
        DMAN
        BR tnext
        TAM                     ; the digit's periods are over: 15
        TCY TONEH               ; a tone high for a third of its period or
        TMA                     ; more (TONEH 6 and up) keeps the line high
        AC1AC 9                 ; into the main loop's turn, up to scan, for
        BR thold                ; about as long as it would be on the whole
        BR tsix
tnext:  TAM
        BR tone
thold:  TCY BEEPERLINE
        SETR
tsix:   JMP loop

; Every sixth of a second the sounding alarm's sequence and the chime go
; on, every minute the alarms count.
        .section 0
alarms: AT 5, EVENTS
        LDP aseq                ; (LDP leaves status 1: before the test)
        TBIT1 2
        BR aseq                 ; a sixth: the alarm's step, then the chime's
        LDP amin
        TBIT1 0
        BR amin
        JMP beep

; The alarm's step: its pause counter (0x74 and 0x75) holds the sixtieths
; of a second left of the step, a sixth less every sixth.
        .section 0
aseq:   RBIT 2
        AT 7, SOUNDING
        MNEZ
        BR aseq1
        BR aseqe
aseq1:  TCY ACNT
        JSR tsixth
        AC1AC 14
        BR aseqe                ; the step goes on
        TCY ASTEP               ; the next step
        DMAN
        TAM
        MNEZ
        BR aseq2
        TCMIY 2                 ; after 0, 2 again
aseq2:  TCY ASTEP
        TBIT1 0
        BR aodd
        TMY
        YNEC 6
        BR afour                ; beeps: four seconds
        BR aonesec              ; 6: a pause
aodd:   TMY
        YNEC 5
        BR aonesec              ; pauses: a second
        PHRASE 1                ; 5: the time, in four seconds' quiet
        LDX 7
afour:  TCY ACNT
        TCMIY 0                 ; 240 sixtieths (0xF0)
        TCMIY 15
        BR aseqe
aonesec: TCY ACNT
        TCMIY 12                ; 60 sixtieths (0x3C)
        TCMIY 3
aseqe:  JMP csixc

; The pause timer at Y (sixtieths of a second, the low nibble; the high
; nibble at Y + 1) less a sixth; returns with A 0 when it has run out. It
; keeps X. The timers count whole sixths (multiples of 10, at most 0xF0),
; so the two nibbles never add up to 16.
        .section 0
tsixth: TMA
        AC1AC 5                 ; less 10: a carry unless it borrows
        BR tsx1
        TAMIYC                  ; the borrow from the high nibble
        DMAN
        TAMDYN
        TMA
tsx1:   TAM
        IYC
        AMAAC                   ; low + high
        RETN

; Every minute, for each alarm that rings or is snoozed: a snooze counts
; down to ringing again, and its hour counts down to giving up.
        .section 0
amin:   RBIT 0
        AT 7, ALM
        TCMIY ALARM1            ; alarm 1 first
aone:   TCY ALM
        TMY
        IYC
        IYC
        IYC
        TBIT1 3
        BR aact
        BR adue0                ; neither ringing nor snoozed
aact:   DYN                     ; snoozed?
        DMAN
        BR asnz
        BR aleft
asnz:   TAM
        MNEZ
        BR aleft
        JSR aring               ; the snooze is over: it rings again
aleft:  TCY ALM
        TMY
        DMAN
        BR alo
        TCMIY 15                ; borrow from the sixteens
        DMAN
alo:    TAM
        TCY ALM
        TMY
        MNEZ
        BR adue0
        IYC
        MNEZ
        BR adue0
        JSR astop               ; its hour is over: it gives up
adue0:  JMP adue

; An alarm that is on and whose time has come rings; the other stops.
; Each alarm's own check compares its hours and minutes (cells 4-7 of its
; file) with the time's; the AM or PM check after it is shared, in the
; alarm's file.
        .section 0
adue:   AT 7, ALM
        TBIT1 3
        BR adue1
        LDX 0                   ; alarm 2: on?
        TCY FLAGS
        TBIT1 1
        BR ad2on
        BR dno
ad2on:  TCY 4
ad2cmp: LDX 0
        TMA
        LDX 3
        MNEA
        BR dno
        IYC
        YNEC 8
        BR ad2cmp
        BR dampm
adue1:  LDX 0                   ; alarm 1: on?
        TCY FLAGS
        TBIT1 2
        BR ad1on
        BR dno
ad1on:  TCY 4
ad1cmp: LDX 0
        TMA
        LDX 2
        MNEA
        BR dno
        IYC
        YNEC 8
        BR ad1cmp
dampm:  TCY 10                  ; AM or PM, the same as the time's
        TBIT1 3
        BR dapm
        LDX 0
        TBIT1 3
        BR dno
dyes:   JMP astart
dapm:   LDX 0
        TBIT1 3
        BR dyes
dno:    JMP anext

        .section 0
astart: LDX 7
        TCY ALM
        TMA
        CPAIZ
        AC1AC 1
        TAY                     ; the other alarm (18 - base) stops
        TCMIY 0
        TCMIY 0
        TCMIY 0
        TCMIY 0
        TCY ALM
        TMY
        TCMIY 12                ; an hour to go: 0x3C
        TCMIY 3
        TCMIY 0                 ; no snooze
        TCMIY 8                 ; ringing
        JSR aring
anext:  AT 7, ALM               ; the next alarm
        TMY
        YNEC ALARM1
        BR adone
        TCY ALM
        TCMIY ALARM2
        JMP aone
adone:  FJMP chimes

; The alarm ALM sounds, from the start of its sequence. Returns in file 7,
; where both callers go on with the alarm's cells.
        .section 0
aring:  LDX 7
        TCY ALM
        TMA
        TCY SOUNDING
        TAM
        TCY ACNT
        TCMIY 0                 ; four soft beeps: four seconds
        TCMIY 15
        TCMIY 10
        AT 1, CSTAGE            ; over the chime
        TCMIY 0
        LDX 7                   ; back in the alarms' file for the caller
        RETN

; The alarm ALM stops, ringing or snoozed. 0x7F names alarm 1 with 8 and
; more, alarm 2 with less, whatever else it holds.
        .section 0
astop:  LDX 7
        TCY ALM
        TMY
        TCMIY 0
        TCMIY 0
        TCMIY 0
        TCMIY 0
        TCY ALM
        TBIT1 3
        BR astop1
        TCY SOUNDING            ; alarm 2
        TBIT1 3
        BR astop3               ; alarm 1 sounds: leave it
astop2: TCMIY 0
astop3: RETN
astop1: TCY SOUNDING            ; alarm 1
        TBIT1 3
        BR astop2
        RETN

; ------------------------------------------------------------ the chime

; At each quarter hour the chime (cell 14) and announce (cell 15) each
; sound when on and at most the quarter's level: 3 the hour, 2 the half, 1
; the other quarters. The chime plays the melody 1234 1321 2134 4321 from
; its start: 4 notes at quarter past, 8 at the half, 12 at quarter to, all
; 16 at the hour and then strikes the hour. An announcement waits for it.
        .equ CSTAGE, 11         ; file 1 (0x1B): 13 the melody, 14 the strikes,
                                ; 0 none
        .equ CTIM, 0            ; file 4 (0x40, 0x41): sixtieths left of the
                                ; note or pause, a sixth less every sixth
        .equ CPAUSE, 2          ; file 4 (0x42): 8 between groups or strikes
        .equ CLEVEL, 10         ; file 4 (0x4A): the quarter's level less 1
        .equ CLEN, 11           ; file 4 (0x4B): notes counted up to 16
        .equ CCLOCK, 12         ; file 4 (0x4C): 1 while a chime the clock
                                ; started plays; 0 when the stage is set by
                                ; hand, and the melody then plays forever
        .equ CPOS, 13           ; file 4 (0x4D): the note's place, 1-16
        .equ CSTRIKE, 14        ; file 4 (0x4E): strikes to come

        .section 1
chimes: LDX 0
        BNE 4, 0, cq5
        BNE 5, 0, cq30
        TCY 6                   ; the hour: struck ...
        TMA
        TCY 7
        MNEZ
        BR cq10
        BR cq12
cq10:   AC1AC 9
cq12:   AT 4, CLEVEL            ; ... after 16 notes
        TCMIY 2
        TCMIY 0
        BR cgo
cq30:   BNE 5, 3, cnone
        CLA
        AT 4, CLEVEL            ; the half: 8 notes
        TCMIY 1
        TCMIY 8
        BR cgo
cq5:    BNE 4, 5, cnone
        CLA
        BNE 5, 4, cq15
        AT 4, CLEVEL            ; quarter to: 12 notes
        TCMIY 0
        TCMIY 4
        BR cgo
cq15:   BNE 5, 1, cnone
        AT 4, CLEVEL            ; quarter past: 4 notes
        TCMIY 0
        TCMIY 12
cgo:    TCMIY 0                 ; CCLOCK: no chime of the clock's yet
        TCMIY 1                 ; CPOS: from the first note
        TAM                     ; CSTRIKE: the hour, or no strikes
        JMP cchime
cnone:  FJMP beep

        .section 1
cchime: AT 7, SOUNDING          ; no chime and no announcement over an
        MNEZ                    ; alarm (its step 5 says the time)
        BR cend
        AT 0, 14
        DMAN                    ; the setting less 1: 15 when off
        AT 4, CLEVEL
        ALEM
        BR cstart
        BR cann
cstart: AT 1, CSTAGE
        TCMIY 13                ; the melody
        AT 4, CTIM
        TCMIY 14                ; its first note: three sixths (0x1E)
        TCMIY 1
        TCMIY 0                 ; CPAUSE: sounding
        SET CCLOCK, 1
cann:   AT 0, 15
        DMAN
        AT 4, CLEVEL
        ALEM
        BR can1
        BR cend
can1:   BNE PHRASE, 0, cend     ; not over other speech
        PHRASE 1
cend:   FJMP beep

; Every sixth of a second while the chime plays: a note or pause lasts
; three. After a note, the next; after the fourth of a group, or a strike,
; a pause; after the melody, a pause and then the strikes, each with its
; pause.
        .section 0
csixc:  AT 1, CSTAGE
        MNEZ
        BR csix1
csixe:  JMP alarms
csix1:  AT 4, CTIM
        JSR tsixth
        AC1AC 14
        BR csixe                ; the note or pause goes on
        TCY CTIM
        TCMIY 14                ; the next lasts three sixths
        TCMIY 1
        TCY CPAUSE
        TBIT1 3
        BR cpend0
        AT 1, CSTAGE            ; a note ended
        TBIT1 0
        BR cmel0
        AT 4, CPAUSE            ; a strike: a pause
        TCMIY 8
        BR csixe
cmel0:  JMP cmel
cpend0: JMP cpend

        .section 0
cmel:   AT 4, CLEN
        IMAC
        BR cmdone               ; the sixteenth note: the melody is over
cmnext: TAM
        TCY CPOS
        IMAC
        TAM
        TBIT1 1
        BR cmele                ; 3, 7, 11, 15 at once ...
        TBIT1 0
        BR cpause               ; ... 5, 9, 13 after a pause
        BR cmele
cmdone: FJMP cmend              ; the strikes, or the melody again
cpause: AT 4, CPAUSE
        TCMIY 8
cmele:  JMP alarms

; The melody is over: if the clock started the chime, the strikes after a
; pause; set by hand, it goes on from its first note (the count wraps).
        .section 1
cmend:  COMC                    ; both ways go back to chapter 0
        LDP cmstr
        TCY CCLOCK
        MNEZ
        BR cmstr
        TCY CLEN
        JMP cmnext

        .section 0
cmstr:  TCMIY 0                 ; CCLOCK: the clock's melody is over
        AT 1, CSTAGE
        TCMIY 14
        JMP cpause

        .section 0
cpend:  LDX 4                   ; a pause ended: a sound
        TCY CPAUSE
        TCMIY 0
        AT 1, CSTAGE
        TBIT1 0
        BR cpende               ; the melody's next note
        AT 4, CSTRIKE           ; a strike, or the end
        DMAN
        BR cstrk
        AT 1, CSTAGE
        TCMIY 0
        BR cpende
cstrk:  TAM
cpende: JMP alarms

; Snooze/Date while an alarm sounds: it stops for nine minutes.
        .section 1
snooze: AT 7, SOUNDING
        TBIT1 3
        BR snz1
        TCY ALARM2 + 2
        BR snz2
snz1:   TCY ALARM1 + 2
snz2:   TCMIY SNOOZEMIN
        TCY SOUNDING
        TCMIY 0
        JMP kdone

; Alarm 1 and 2 On/Off: its on bit turns over, and it stops.
        .section 0
alarm2oo: AT 7, ALM
        TCMIY ALARM2
        LDX 0
        TCY FLAGS
        LDA 5                   ; "alarm two on" ...
        TBIT1 1
        BR a2off
        SBIT 1
        BR aoo
a2off:  RBIT 1
        BR aoff
alarm1oo: AT 7, ALM
        TCMIY ALARM1
        LDX 0
        TCY FLAGS
        LDA 3                   ; "alarm one on" ...
        TBIT1 2
        BR a1off
        SBIT 2
        BR aoo
a1off:  RBIT 2
aoff:   AC1AC 0                 ; ... or off
aoo:    LDX 4
        TCY PHRASE
        TAMIYC
        TCMIY 0                 ; STEP
        JSR astop
        JMP knext

; ------------------------------------------- phrases of the settings

; 3 "alarm one on", 4 "alarm one off", 5 "alarm two on", 6 "alarm two off".
        .section 1
pmore:  LDX 4
        BGE PHRASE, 7, pset0
        BNE STEP, 0, pmo1
        SAY 2, WORD_ALARM - 32
pmo1:   BNE STEP, 1, pmo2
        TCY PHRASE
        TMA
        AC1AC 10                ; 5 and 6 carry
        BR pmtwo
        CLA                     ; "one" is word 0
        SAYA 0
pmtwo:  SAY 0, WORD_TWO
pmo2:   BNE STEP, 2, pmend
        TCY PHRASE
        TBIT1 0                 ; 3 and 5: on
        BR pmon
        SAY 2, WORD_OFF - 32
pmon:   SAY 2, WORD_ON - 32
pmend:  JMP pend
pset0:  JMP pset

; 7 "chime" and 8 "announce", then the setting of cell 14 or 15: "off",
; "every fifteen minutes", "every thirty minutes" or "every hour".
        .section 1
pset:   TCY PHRASE
        TMA
        AC1AC 6                 ; the setting's cell: 14 or 15
        TAY
        LDX 0
        TMA
        LDX 4
        TCY TEMP
        TAM                     ; TEMP: the setting
        BNE STEP, 0, pset1
        TCY PHRASE
        TMA
        AC1AC 3                 ; "chime" and "announce": 36 + phrase
        SAYA 2
pset1:  BNE STEP, 1, pset2
        BNE TEMP, 0, pevery
        SET STEP, 3             ; the last word
        SAY 2, WORD_OFF - 32
pevery: SAY 2, WORD_EVERY - 32
pset2:  JMP pset2a

        .section 1
pset2a: LDX 4
        BNE STEP, 2, pset3
        BNE TEMP, 3, pnum
        SET STEP, 3
        SAY 2, WORD_HOUR - 32
pnum:   BNE TEMP, 1, p30
        SAY 0, WORD_FIFTEEN
p30:    SAY 1, WORD_THIRTY - 16
pset3:  BNE STEP, 3, pmend0
        SAY 2, WORD_MINUTES - 32
pmend0: JMP pend
