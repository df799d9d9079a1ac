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
        .equ ACNT, 4            ; file 7 (0x74): seconds left of the step
        .equ ASTEP, 6           ; file 7 (0x76): the sequence's step
        .equ SOUNDING, 15       ; file 7 (0x7F): the alarm sounding, by base
        .equ ALARM1, 11
        .equ ALARM2, 7
        .equ SNOOZEMIN, 9       ; minutes of a snooze

; The beeper, once a loop: R10 turns over every loop, a tone of some 160
; Hz. On the mains, while an alarm sounds, in the first half of each second
; of a beeping step, loud by how long the line stays high: the loudest steps
; half of each period, the softer ones a short pulse. On the battery a chirp
; in the first sixth of each second. Else the chime's note, if it plays.
        .section 0
beep:   LDX 0
        TCY MAINS
        MNEZ
        BR bmain0
        TCY 1                   ; on the battery: the first sixth ...
        MNEZ
        BR bbat
        AT 7, SOUNDING          ; ... of a second with an alarm: a chirp
        MNEZ
        BR bchirp
        BR bpad
bbat:   AT 7, SOUNDING          ; as long a way without the chirp, so that
        MNEZ                    ; the loops that keep the time are as long
        BR bpad
bpad:   TCY 0                   ; as the way through bon
        TCY 0
        TCY 0
        TCY 0
        TCY 0
        JMP boff
bmain0: JMP bmains
bchirp: JMP bon

; On the mains: the alarm, or the chime, or quiet.
        .section 0
bmains: AT 7, SOUNDING
        MNEZ
        BR balarm
        AT 1, CSTAGE
        MNEZ
        BR bchim0
boff:   LDX 0
        TCY BEEPERLINE
        RSTR
        JMP alarms
balarm: LDX 0
        TCY FLAGS
        TBIT1 0
        BR bstep0
        BR boff
bstep0: JMP bstep
bon:    AT 1, BEEPT             ; half of each period
        TBIT1 0
        BR bhi
        SBIT 0
        LDX 0
        TCY BEEPERLINE
        SETR
        JMP alarms
bhi:    RBIT 0
        BR boff
bchim0: JMP bchime

        .section 0
bstep:  AT 7, ASTEP             ; the step's loudness
        TMY
        TYA
        YNEC 2
        BR bstep1
        JMP bon                 ; loudest
bstep1: YNEC 8
        BR bstep2
        BR bpulse
bstep2: YNEC 4
        BR bstep3
        BR bpulse
bstep3: YNEC 10
        BR bpoff
        BR bpulse
bpoff:  JMP boff
bpulse: LDX 1                   ; soft (A 10): high for one instruction;
        TCY BEEPT               ; louder: and again for five
        TBIT1 0
        BR bplo
        SBIT 0
        LDX 0
        TCY BEEPERLINE
        SETR
        RSTR
        YNEA
        BR bploud
        JMP alarms
bploud: SETR
        JMP boff
bplo:   RBIT 0
        JMP alarms

; Every sixth of a second the chime goes on, every second the sounding
; alarm's sequence steps, every minute the alarms count.
        .section 0
alarms: AT 5, EVENTS
        TBIT1 2
        BR csix0
        TBIT1 1
        BR asec
        TBIT1 0
        BR amin0
        JMP loop
amin0:  JMP amin
csix0:  JMP csix
asec:   RBIT 1
        JMP aseq

        .section 0
aseq:   AT 7, SOUNDING
        MNEZ
        BR aseq1
        BR aseqe
aseq1:  TCY ACNT
        DMAN
        TAM
        MNEZ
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
        TCMIY 4
        BR aseqe
aonesec: TCY ACNT
        TCMIY 1
aseqe:  JMP alarms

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
        .section 0
adue:   AT 7, ALM
        TBIT1 3
        BR adue1
        DUE 3, 1                ; alarm 2
adue1:  JMP adue1a

        .section 0
adue1a: DUE 2, 2                ; alarm 1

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
        TCMIY 4                 ; four soft beeps
        TCMIY 0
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
        BR astop2
astop1: TCY SOUNDING            ; alarm 1
        TBIT1 3
        BR astop2
        RETN
astop2: TCMIY 0
astop3: RETN

; ------------------------------------------------------------ the chime

; At each quarter hour the chime (cell 14) and announce (cell 15) each
; sound when on and at most the quarter's level: 3 the hour, 2 the half, 1
; the other quarters. The chime plays the melody 1234 1321 2134 4321 from
; its start: 4 notes at quarter past, 8 at the half, 12 at quarter to, all
; 16 at the hour and then strikes the hour. An announcement waits for it.
        .equ CSTAGE, 11         ; file 1 (0x1B): 13 the melody, 14 the strikes,
                                ; 0 none
        .equ CTIM, 0            ; file 4 (0x40): sixths left of the note or pause
        .equ CPAUSE, 2          ; file 4 (0x42): 8 between groups or strikes
        .equ CLEVEL, 10         ; file 4 (0x4A): the quarter's level less 1
        .equ CLEN, 11           ; file 4 (0x4B): notes counted up to 16
        .equ CDIV, 12           ; file 4 (0x4C): loops to the line's next turn
        .equ CPOS, 13           ; file 4 (0x4D): the note's place, 1-16
        .equ CSTRIKE, 14        ; file 4 (0x4E): strikes to come
        .equ MELODY, 6          ; file 6: the melody's notes by place (0x6F
                                ; is the power cell: place 15 is made up)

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
cgo:    TCMIY 0                 ; CDIV
        TCMIY 1                 ; CPOS: from the first note
        TAM                     ; CSTRIKE: the hour, or no strikes
        JMP cchime
cnone:  FJMP loop

        .section 1
cchime: AT 7, SOUNDING          ; no chime over an alarm
        MNEZ
        BR cann
        AT 0, 14
        DMAN                    ; the setting less 1: 15 when off
        AT 4, CLEVEL
        ALEM
        BR cstart
        BR cann
cstart: AT 1, CSTAGE
        TCMIY 13                ; the melody
        AT 4, CTIM
        TCMIY 3                 ; its first note: three sixths
        TCMIY 0
        TCMIY 0                 ; CPAUSE: sounding
cann:   AT 0, 15
        DMAN
        AT 4, CLEVEL
        ALEM
        BR can1
        BR cend
can1:   BNE PHRASE, 0, cend     ; not over other speech
        PHRASE 1
cend:   FJMP loop

; Every sixth of a second while the chime plays: a note or pause lasts
; three. After a note, the next; after the fourth of a group, or a strike,
; a pause; after the melody, a pause and then the strikes, each with its
; pause.
        .section 0
csix:   RBIT 2
        AT 1, CSTAGE
        MNEZ
        BR csix1
csixe:  JMP alarms
csix1:  AT 4, CTIM
        DMAN
        TAM
        MNEZ
        BR csixe                ; the note or pause goes on
        TCMIY 3                 ; the next lasts three sixths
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
        TAM
        TCY CPOS
        IMAC
        TAM
        TBIT1 1
        BR cmele                ; 3, 7, 11, 15 at once ...
        TBIT1 0
        BR cpause               ; ... 5, 9, 13 after a pause
        BR cmele
cmdone: TCY CPOS
        TCMIY 4                 ; strikes: the fourth note, after a pause
        AT 1, CSTAGE
        TCMIY 14
cpause: AT 4, CPAUSE
        TCMIY 8
cmele:  JMP alarms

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

; The chime's note: the line turns over every 1 to 4 loops (the melody's
; cell in file 6, plus 1).
        .section 0
bchime: AT 4, CPAUSE
        TBIT1 3
        BR bcoff
        TCY CDIV
        DMAN
        BR bcwait
        TCY CPOS
        TMY
        LDX MELODY
        TMA
        YNEC 15
        BR bcset
        LDA 1                   ; place 15: the second note
bcset:  LDX 4
        TCY CDIV
        TAM
        JMP bon
bcwait: TAM
        JMP alarms
bcoff:  JMP boff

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
