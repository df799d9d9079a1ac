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

; The beeper, once a loop: R10 turns over every loop, a tone of some 200
; Hz. On the mains, while an alarm sounds, in the first half of each second
; of a beeping step, loud by how long the line stays high: the loudest steps
; half of each period, the softer ones a short pulse, so the spoken time is
; not drowned. On the battery a chirp in the first sixth of each second.
        .section 0
beep:   LDX 0
        TCY MAINS
        MNEZ
        BR bmains
        TCY 1                   ; on the battery: the first sixth ...
        MNEZ
        BR bbat
        AT 7, SOUNDING          ; ... of a second with an alarm: a chirp
        MNEZ
        BR bchirp
        BR bpad
bchirp: TCY 0
        BR bon
bbat:   AT 7, SOUNDING          ; as long a way without the chirp, so that
        MNEZ                    ; the loops that keep the time are as long
        BR bpad
bpad:   TCY 0                   ; as the way through bon
        TCY 0
        TCY 0
        TCY 0
        TCY 0
        BR boff
bmains: AT 7, SOUNDING
        MNEZ
        BR balarm
        AT 2, CHIMEBEEP
        MNEZ
        BR bon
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

        .section 0
bstep:  AT 7, ASTEP             ; the step's loudness
        TMY
        YNEC 2
        BR bstep1
        JMP bon                 ; loudest
bstep1: LDA BEEPLOUDER
        YNEC 8
        BR bstep2
        BR bpulse
bstep2: YNEC 4
        BR bstep3
        BR bpulse
bstep3: YNEC 10
        BR bpoff
        BR bsoft
bpoff:  JMP boff
bpulse: LDX 1                   ; louder: high for 2 x (A + 1) instructions
        TCY BEEPT
        TBIT1 0
        BR bplo
        SBIT 0
        LDX 0
        TCY BEEPERLINE
        SETR
bpwait: AC1AC 14                ; A - 1, carry while A was not 0
        BR bpwait
        RSTR
        JMP alarms
bplo:   RBIT 0
        JMP alarms
bsoft:  LDX 1                   ; soft: high for one instruction
        TCY BEEPT
        TBIT1 0
        BR bplo
        SBIT 0
        LDX 0
        TCY BEEPERLINE
        SETR
        RSTR
        JMP alarms
        .equ BEEPLOUDER, 1

; Every second the chime counts down and the sounding alarm's sequence
; steps; every minute the alarms count.
        .section 0
alarms: AT 3, EVENTS
        TBIT1 1
        BR asec
        TBIT1 0
        BR amin0
        JMP loop
amin0:  JMP amin
asec:   RBIT 1
        AT 2, CHIMEBEEP
        DMAN
        BR asec1
        BR aseq
asec1:  TAM
aseq:   AT 7, SOUNDING
        MNEZ
        BR aseq1
        BR alarms
aseq1:  TCY ACNT
        DMAN
        TAM
        MNEZ
        BR alarms               ; the step goes on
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
afour:  AT 7, ACNT
        TCMIY 4
        BR alarms
aonesec: AT 7, ACNT
        TCMIY 1
        BR alarms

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
        JMP adue                ; neither ringing nor snoozed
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
        LDX 0                   ; alarm 2
        TCY FLAGS
        TBIT1 1
        BR ad2
        JMP anext
ad2:    TCY 4                   ; hours and minutes
ad2l:   LDX 0
        TMA
        LDX 3
        MNEA
        BR anext0
        IYC
        YNEC 8
        BR ad2l
        TCY 10                  ; AM or PM
        TBIT1 3
        BR ad2pm
        LDX 0
        TBIT1 3
        BR anext0
        JMP astart
ad2pm:  LDX 0
        TBIT1 3
        BR astart0
anext0: JMP anext
astart0: JMP astart
adue1:  JMP adue1a

        .section 0
adue1a: LDX 0                   ; alarm 1
        TCY FLAGS
        TBIT1 2
        BR ad1
        JMP anext
ad1:    TCY 4
ad1l:   LDX 0
        TMA
        LDX 2
        MNEA
        BR anext1
        IYC
        YNEC 8
        BR ad1l
        TCY 10
        TBIT1 3
        BR ad1pm
        LDX 0
        TBIT1 3
        BR anext1
        JMP astart
ad1pm:  LDX 0
        TBIT1 3
        BR astart1
anext1: JMP anext
astart1: JMP astart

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

; The alarm ALM sounds, from the start of its sequence.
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
        .section 0
snooze: AT 7, SOUNDING
        TBIT1 3
        BR snz1
        TCY ALARM2 + 2
        BR snz2
snz1:   TCY ALARM1 + 2
snz2:   TCMIY SNOOZEMIN
        TCY SOUNDING
        TCMIY 0
        JMP knext

; Alarm 1 and 2 On/Off: its on bit turns over, and it stops.
        .section 0
alarm1oo: AT 7, ALM
        TCMIY ALARM1
        LDX 0
        TCY FLAGS
        TBIT1 2
        BR a1off
        SBIT 2
        PHRASE 3
        BR aoo
a1off:  RBIT 2
        PHRASE 4
        BR aoo
alarm2oo: AT 7, ALM
        TCMIY ALARM2
        LDX 0
        TCY FLAGS
        TBIT1 1
        BR a2off
        SBIT 1
        PHRASE 5
        BR aoo
a2off:  RBIT 1
        PHRASE 6
aoo:    JSR astop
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
