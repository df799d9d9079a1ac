; The open VoxClock 3 firmware.
;
; It keeps time from the 60 Hz mains on K8 (from counting its own loops
; while the mains are off), multiplexes the four digits and the lamps,
; scans the keys, and speaks through the speech chip's word table. It keeps
; time and date in the RAM cells the host reads and writes:
;
;   0x00 sixtieths 0-9   0x01 sixths 0-5   0x02/03 seconds   0x04/05 minutes
;   0x06/07 hours 1-12   0x0A flags: 1 half second, 2 alarm 2 on,
;   4 alarm 1 on, 8 PM   0x54/55 day   0x56/57 month
;   0x6F power: 8 mains off, plus 3 time confirmed (0: the display
;   blinks until the time or the date is set)
;
; The main loop: the lit digit goes dark, K8 is read and a rising edge
; counts a sixtieth of a second, the speech chip is served while no key
; column is selected, one key column and column R8 are read, and the next
; digit is lit, where it stays until the loop comes round again; then the
; alarms' and the chime's sequences take their step and beep sounds the
; beeper. A tone runs in a loop of its own, which gives the main loop one
; turn without its sequences for each digit.
;
; A branch or call is taken only with status 1 (see macros.inc).

        .include "macros.inc"
        .include "words.inc"

; The firmware's own cells.
        .equ KPREV, 8           ; file 0: K8 at the last look, 0 or 1
        .equ DIGIT, 9           ; file 0: the digit lit now, 0-3
        .equ SINCE, 11          ; file 0: loops (and the tone loop's digits)
                                ; since the last rising edge of K8
        .equ MAINS, 13          ; file 0: 0 off; 1-14 sixths since they came on
                                ; (the chip is reset at 8); 15 on and settled
        .equ FLAGS, 10          ; file 0: 1 half second, 2 AL2, 4 AL1, 8 PM
        .equ OFFTICK, 0         ; file 5: loops toward the next sixtieth, mains off
        .equ PHRASE, 3          ; file 4: 0 nothing, 1 the time, 2 the date,
                                ; 3-6 alarm one or two on or off, 7 the chime
                                ; and 8 the announce setting
        .equ STEP, 4            ; file 4: the phrase's next word
        .equ WORDHI, 5          ; file 4: word to say: table index, high nibble
        .equ WORDLO, 6          ; file 4: and low nibble
        .equ SPEAKING, 7        ; file 4: 1 while a word is spoken
        .equ TEMP, 8            ; file 4: scratch
        .equ POWER, 15          ; file 6 (0x6F): 8 mains off, plus 3 time
                                ; confirmed (0: blinking)
        .equ EVENTS, 1          ; file 5 (0x51): 1 a minute passed, 4 a sixth
        .equ BEEPERLINE, 10     ; R10

; Speech chip commands on CTL.
        .equ CMD_RESET, 0
        .equ CMD_LOAD, 2
        .equ CMD_READBIT, 8
        .equ CMD_SPEAK, 10
        .equ CMD_BRANCH, 12
        .equ CMD_TALK, 14

        .equ BLANK, 10          ; the output PLA shows nothing for 10
        .equ PDC, 7             ; R7: speech chip strobe
        .equ LAMPS, 6           ; R6: PM on digit 0, colon on 1, AL1 on 3
        .equ AL2LINE, 5         ; R5: AL2 on digit 3
        .equ KEYCOL5, 8         ; R8: key column 5

; ------------------------------------------------------------------ reset

        .page 15
reset:  LDX 0
        SET KPREV, 0
        TCMIY 0                 ; DIGIT
        SET SINCE, 0
        TCMIY 0                 ; (12, unused)
        TCMIY 0                 ; MAINS: off until K8 is seen
        LDX 1                   ; the keys, the chime's stage
        CALL clear
        LDX 4                   ; speech, the chime
        CALL clear
        LDX 7                   ; the alarms: quiet
        CALL clear
        AT 5, OFFTICK
        TCMIY 0
        TCMIY 0                 ; EVENTS
        TCY 10
        TCMIY 0                 ; 0x5A: no PM lamp with the date
        LDX MELODY1             ; the chime's melody by place, as each
        TCY MELODYAT            ; note's TONEH: places 16 and 1-7 from
        TCMIY 3                 ; 0x2B ...
        TCMIY 3                 ; 1 2 3 4
        TCMIY 5
        TCMIY 7
        TCMIY 11
        TCMIY 3                 ; 1 3 2
        TCMIY 7
        TCMIY 5
        LDX MELODY2             ; ... places 8-15 from 0x3B
        TCY MELODYAT
        TCMIY 3                 ; 1
        TCMIY 5                 ; 2 1 3 4
        TCMIY 3
        TCMIY 7
        TCMIY 11
        TCMIY 11                ; 4 3 2 (1)
        TCMIY 7
        TCMIY 5
; A wiped memory (hours 00, which the clock never shows) starts as
; 12:00 AM, January 1, blinking until the time or the date is set.
        LDX 0
        TCY 7
        MNEZ
        BR rkept
        TCY 6
        MNEZ
        BR rkept
        TCMIY 2                 ; hours 12 (X 0, Y 6)
        TCMIY 1
        LDX 5
        TCY 4
        TCMIY 1                 ; day 1
        TCY 6
        TCMIY 1                 ; month 1 (0x6F, wiped, is 0: not confirmed)
rkept:  JMP loop

; Every cell of file X to 0.
clear:  TCY 0
clear1: TCMIY 0
        YNEC 0
        BR clear1
        RETN

; ------------------------------------------------------ main loop: K8

        .page 0
loop:   LDX 0                   ; every digit dark, with the lamp lines:
        TCY LAMPS               ; R6 to R0 (R4, a key column, is never
loopd:  RSTR                    ; selected)
        DYN
        BR loopd
        TCY BLANK               ; SL = 0 (Y = A): segments, all dark, so
        LDA BLANK               ; that CTL bit 0 (segment a) stays off K4
        YNEA
        TDO
        TKA                     ; K with no column selected: K8, chip bit
        AC1AC 7                 ; K8 carries
        BR k8high
        SET KPREV, 0            ; K8 low
        BR nedge                ; TCMIY leaves status 1
k8high: TCY KPREV
        MNEZ
        BR nedge                ; high before too: no edge
        TCMIY 1
        SET SINCE, 0            ; a rising edge: the mains are on
        BNE MAINS, 0, tick0
        SET MAINS, 1            ; they just came on: count sixths to the reset
tick0:  JMP tick
nedge:  TCY SINCE               ; no edge: have the mains gone?
        IMAC
        BR mgone                ; 16 loops (about 50 ms) without an edge
        TAM
        BNE MAINS, 0, speech0   ; on: carry on
        FJMP offtime            ; off: count loops for the time
mgone:  SET MAINS, 0
        FJMP offtime
speech0: FJMP speech

; ----------------------------------------------- time without the mains

        .section 1
offtime: AT 6, POWER            ; 8 mains off
        SBIT 3
        AT 5, OFFTICK           ; a sixtieth every few loops
        IMAC
        TAM
        AC1AC 15 - OFFLOOPS
        BR offtk
        FJMP quiet
offtk:  JMP offfr
        .equ OFFLOOPS, 6        ; loops to a sixtieth with the display dark
        .equ OFFLO, 2           ; file 5: the fraction of a loop owed, low
        .equ OFFHI, 3           ; and high nibble (256ths)
        .equ OFFFRACHI, 10      ; a sixtieth is 6 and 0xAA 256ths loops:
        .equ OFFFRACLO, 10      ; high and low nibble of 0xAA (each 1-15)

; ------------------------------------------------------------- the tick

        .page 2
tick:   LDX 0                   ; a sixtieth of a second
        TCY 0
        IMAC
        TAM
        AC1AC 5                 ; ten sixtieths make a sixth
        BR sixth
        FJMP speech
sixth:  AT 1, TONEC              ; the sixth's work goes on to the sequences,
        TCMIY 0                 ; also from the tone loop
        LDX 0
        TCY 0
        TCMIY 0                 ; sixtieths 0
        IMAC                    ; sixths (Y is 1)
        TAM
        AC1AC 9                 ; six sixths make a second
        BR second
        BNE 1, 3, nothalf       ; sixth 3: the second half
        TCY FLAGS
        RBIT 0
        AT 1, 5                 ; held keys repeat: count half seconds
        IMAC
        BR nothalf              ; (at most 15)
        TAM
nothalf: BR ticks
second: AT 1, 5                 ; held keys repeat
        IMAC
        BR second1
        TAM
second1: LDX 0
        TCY 1
        TCMIY 0                 ; sixths 0
        TCY FLAGS
        SBIT 0                  ; the first half of the second
        TCY 2
        IMAC
        TAM
        AC1AC 5                 ; seconds units
        BR sec10
        BR ticks
sec10:  TCY 2
        TCMIY 0
        IMAC                    ; seconds tens (Y is 3)
        TAM
        AC1AC 9
        BR minute
        BR ticks
minute: TCY 3
        TCMIY 0
        JMP minute1
ticks:  JMP mainsc

; The mains have been on for some sixths: at the eighth the speech chip
; gets its RESET (its power-up noise comes then); from the fifteenth the
; keys are served.
        .section 0
mainsc: LDX 0
        TCY MAINS
        MNEZ
        BR mains1
        JMP quiet               ; mains off
mains1: AT 6, POWER             ; mains on
        RBIT 3
        LDX 0
        TCY 0                   ; count only at a sixth
        MNEZ
        BR mains3
        AT 5, EVENTS
        SBIT 2                  ; a sixth passed
        LDX 0
        TCY MAINS
        IMAC
        BR mains3               ; 15: on and settled
        TAM
        TMY
        YNEC 8
        BR mains3               ; the eighth sixth: reset the chip
        FJMP sreset
mains3: FJMP speech

; ------------------------------------------------ minutes, hours, days

        .section 0
minute1: AT 5, EVENTS           ; a minute passed: the alarms look (the
        SBIT 0                  ; second's and the sixth's events stay)
        LDX 0
        TCY 4
        IMAC
        TAM
        AC1AC 5
        BR min10
        BR mins
min10:  TCY 4
        TCMIY 0
        IMAC                    ; minutes tens (Y is 5)
        TAM
        AC1AC 9
        BR hour
        BR mins
hour:   TCY 5
        TCMIY 0
        IMAC                    ; hours units (Y is 6)
        TAM
        BNE 7, 0, hour1x        ; hours 10-12 before (A: the new units)
        AC1AC 5                 ; 9 -> 10
        BR hour10
        BR mins
hour10: TCY 6
        TCMIY 0
        TCMIY 1                 ; tens 1
        BR mins
hour1x: AC1AC 12                ; 12 -> 13 is 1
        BR hour13
        BNE 6, 2, hourok        ; 10 -> 11
        TCY FLAGS               ; 11 -> 12: AM and PM turn over
        TBIT1 3
        BR hmid
        SBIT 3                  ; noon
hourok: BR mins
hmid:   RBIT 3                  ; midnight: a new day
        JMP day
hour13: TCY 6
        TCMIY 1
        TCMIY 0                 ; tens 0
        BR mins
mins:   JMP mainsc

; A new day; past the month's last day, a new month. February has 28 days:
; the clock knows no year.
        .section 0
day:    LDX 5
        TCY 4
        IMAC                    ; day units
        TAM
        AC1AC 5
        BR day10
        BR mlen
day10:  TCY 4
        TCMIY 0
        IMAC                    ; day tens (Y is 5)
        TAM
        BR mlen

; The month's end: February's 29th, the 31st of April, June, September
; and November, the 32nd of the others is the 1st of the next month.
mlen:   LDX 5
        TCY 8
        TCMIY 2                 ; 0x58: the units of the first day too far
        TCY 7
        MNEZ
        BR mlong0               ; October to December
        BNE 6, 2, mnot20
        BGE 5, 3, newmon        ; February
        BNE 5, 2, mdone
        BGE 4, 9, newmon
mdone:  JMP mainsc
newmon: JMP month
mlong0: JMP mlong
mnot20: JMP mnot2

        .section 0
mlong:  BNE 6, 1, mend          ; November: 30
        BR m30
mnot2:  BNE 6, 4, m6            ; April, June, September: 30
        BR m30
m6:     BNE 6, 6, m9
        BR m30
m9:     BNE 6, 9, mend
m30:    TCY 8
        TCMIY 1
mend:   BGE 5, 4, mnew
        BNE 5, 3, mdone1
        TCY 8
        TMA
        TCY 4
        ALEM
        BR mnew
mdone1: JMP mainsc
mnew:   JMP month

        .section 0
month:  LDX 5
        TCY 4
        TCMIY 1                 ; the 1st
        TCMIY 0
        IMAC                    ; month units (Y is 6)
        TAM
        BNE 7, 0, mon1x         ; (A: the new units)
        AC1AC 5                 ; September -> October
        BR mon10
        BR mons
mon10:  TCY 6
        TCMIY 0
        TCMIY 1
        BR mons
mon1x:  AC1AC 12                ; December -> January
        BR newyear
        BR mons
newyear: TCY 6
        TCMIY 1
        TCMIY 0
        BR mons
mons:   JMP mainsc

; ------------------------------------------------------------- speech

; Serves the speech chip while no key column is selected: asks whether the
; word being spoken has ended, and starts the next word of the phrase.
        .page 16
speech: LDX 4
        BNE SPEAKING, 0, spoll
        BNE PHRASE, 0, snext
        FJMP scan
spoll:  LDA CMD_TALK
        JSR send1               ; TEST TALK: the chip answers after the next strobe
        CALL send0
        LDX 4
        TCY TEMP
        TKA                     ; K4: talking
        TAM
        CALL send0              ; back to taking commands
        LDX 4
        TCY TEMP
        TBIT1 2
        BR stalk
        SET SPEAKING, 0         ; the word ended
stalk:  FJMP scan
snext:  AT 1, CSTAGE            ; no phrase over the chime: it waits
        MNEZ
        BR stalk
        JMP phrase              ; the phrase's next word

; The speech chip's RESET, once the mains have been on for eight sixths.
sreset: CALL send0
        BR speech

; A to the speech chip: CTL = A, then a PDC pulse. A is never 7, so YNEA
; with Y 7 sets SL, which passes A straight to O0-O3. Leaves X 0 (SETR and
; RSTR reach R0-R10 only with X below 4). send0 sends 0, sendl LOAD
; ADDRESS. (A call from this page needs no LDP, only status 1.)
send0:  CLA
        BR send1
sendl:  CLA
        AC1AC CMD_LOAD - 1
send1:  LDX 0
        TCY PDC
        YNEA
        TDO
        SETR
        RSTR
        RETN

; The word hi x 16 + A to say: its index into WORDHI and WORDLO; sayword
; sends it: its table entry is at 2 x its index.
        .page 17
say4:   LDX 4
        TCY WORDHI
        TCMIY 4
        BR saylo
say3:   LDX 4
        TCY WORDHI
        TCMIY 3
        BR saylo
say2:   LDX 4
        TCY WORDHI
        TCMIY 2
        BR saylo
say1:   LDX 4
        TCY WORDHI
        TCMIY 1
        BR saylo
say0:   LDX 4
        TCY WORDHI
        TCMIY 0
saylo:  TAM                     ; WORDLO
sayword: LDA CMD_READBIT        ; the ROM has been read: the first nibble counts
        JSR send1
        JSR sendl
        LDX 4
        TCY WORDLO
        TMA
        AMAAC                   ; nibble 0: 2 x lo
        JSR send1
        JSR sendl
        LDX 4
        TCY WORDHI
        TMA
        AMAAC                   ; nibble 1: 2 x hi, plus 1 when lo is 8 or more
        TCY TEMP
        TAM
        TCY WORDLO
        TBIT1 3
        BR sayodd
        TCY TEMP
        TMA
        BR saynib               ; TMA leaves status 1
sayodd: TCY TEMP
        IMAC
saynib: JSR send1
        JMP sayend

        .page 18
sayend: AT 4, TEMP
        TCMIY 13                ; three nibbles of 0 to come
saynil: JSR sendl
        JSR send0
        AT 4, TEMP
        IMAC
        BR saybr
        TAM
        BR saynil
saybr:  LDA CMD_BRANCH          ; READ AND BRANCH: the address of the word
        JSR send1
        LDA CMD_SPEAK
        JSR send1
        AT 4, SPEAKING
        TCMIY 1
        AT 4, STEP
        IMAC
        TAM
        FJMP scan

; ------------------------------------------------------------ phrases

; The next word of the phrase into WORDHI/WORDLO, then sayword; or, at the
; phrase's end, no phrase. Word indexes are those of words.inc.
        .section 1
phrase: LDX 4
        BNE PHRASE, 1, pdate0
        TCY STEP                ; Y: the step, through the tests
        TMY
        YNEC 0                  ; the time: "it is" ...
        BR pt1
        SAY 1, WORD_IT_IS - 16
pt1:    YNEC 1                  ; ... the hour ...
        BR pt2
        LDX 0
        TCY 7
        MNEZ
        BR pth1
        TCY 6
        DMAN                    ; 1-9: units - 1 (never 0: status 1)
        BR pthw
pth1:   TCY 6
        TMA
        AC1AC 8                 ; 10-12: 9 + units
pthw:   SAYA 0
pt2:    JMP pt2a
pdate0: JMP pdate

        .section 1
pt2a:   LDX 4
        BNE STEP, 2, pt30       ; ... the minutes ...
        LDX 0
        BNE 5, 0, pt2t
        BNE 4, 0, pt2oh
        LDX 4
        SET STEP, 3             ; no second word
        SAY 1, WORD_OCLOCK - 16
pt2oh:  SAY 1, WORD_OH - 16
pt2t:   BNE 5, 1, pt2tens
        LDX 4
        SET STEP, 3             ; no second word
        LDX 0
        TCY 4
        TMA
        AC1AC 8                 ; ten to nineteen: 9 + units
        BR pt2hi                ; 16 and more
        SAYA 0
pt2hi:  SAYA 1
pt2tens: TCY 5
        TMA
        AC1AC 0                 ; twenty to fifty: 17 + tens
        SAYA 1
pt30:   JMP pt3

        .section 1
pt3:    LDX 4
        BNE STEP, 3, pt4
        LDX 0
        BNE 4, 0, pt3u
        LDX 4                   ; no units word
        SET STEP, 4
        JMP phrase
pt3u:   TCY 4
        DMAN
        SAYA 0
pt4:    BNE STEP, 4, pend       ; ... and a m or p m
        LDX 0
        TCY FLAGS
        TBIT1 3
        BR ptpm
        SAY 1, WORD_AM - 16
ptpm:   SAY 1, WORD_PM - 16
pend:   SET PHRASE, 0
        FJMP scan

        .section 1
pdate:  LDX 4
        BNE PHRASE, 2, pmore0   ; the date: "the date is" ...
        BNE STEP, 0, pdm
        SAY 3, WORD_THE_DATE_IS - 48
pdm:    BNE STEP, 1, pd1        ; ... the month ...
        LDX 5
        BNE 7, 0, pdm1
        TCY 6
        TMA
        AC1AC 10                ; January to April: 27 + month
        BR pdm2                 ; May to September
        SAYA 1
pdm1:   TCY 6
        TMA
        AC1AC 4                 ; October to December: 32 + units + 5 - 5
pdm2:   SAYA 2
pd1:    JMP pd1a
pmore0: JMP pmore

; ... and the day, an ordinal: first to nineteenth, twentieth and
; thirtieth in one word, the others as twenty or thirty and first to ninth.
        .section 1
pd1a:   LDX 4
        BNE STEP, 2, pd20
        LDX 5
        BNE 5, 0, pd1t
        TCY 4
        IMAC                    ; first to ninth: 49 + units
pdlast: LDX 4
        SET STEP, 3             ; no second word
        SAYA 3
pd1t:   BNE 5, 1, pd1x
        TCY 4
        TMA
        AC1AC 10                ; tenth to nineteenth: 59 + units
        BR pd1hi
        BR pdlast
pd1hi:  LDX 4                   ; 64 and more
        SET STEP, 3
        SAYA 4
pd1x:   JMP pd1y
pd20:   JMP pd2

        .section 1
pd1y:   TCY 5
        TMA                     ; the tens
        TCY 4
        MNEZ
        BR pd1ten
        AC1AC 2                 ; twentieth, thirtieth: 67 + tens
        LDX 4
        SET STEP, 3
        SAYA 4
pd1ten: AC1AC 0                 ; twenty, thirty: 17 + tens
        SAYA 1

        .section 1
pd2:    LDX 4
        BNE STEP, 3, dend       ; after twenty or thirty: first to ninth
        LDX 5
        TCY 4
        IMAC
        SAYA 3
dend:   JMP pend

; ---------------------------------------------- keys and the display

; Reads key column DIGIT and column R8 with the segments dark, then lights
; digit DIGIT unless the mains are off.
        .section 0
scan:   TCY BLANK               ; SL = 0 (Y = A): segments, dark
        LDA BLANK
        YNEA
        TDO
        LDX 0
        TCY BEEPERLINE          ; (the tone loop's line, held this far)
        RSTR
        TCY DIGIT
        TMY
        SETR                    ; column DIGIT
        TKA
        LDX 1
        TAM                     ; its image: cell DIGIT of file 1
        RSTR
        TCY KEYCOL5
        SETR
        TKA
        TCY 4
        TAM                     ; column R8: cell 4
        TCY KEYCOL5
        RSTR
        LDX 0
        LDP display1
        TCY MAINS
        MNEZ
        BR display1
        JMP keys                ; mains off: dark

        .section 0
; The digit's value is cell 7 - DIGIT (hours tens on digit 0 ... minutes
; units on digit 3) of the file shown: the time (file 0), alarm 1 (file
; 2) or 2 (file 3) while Set Alarm 1 or 2 is held, month and day (file 5)
; while Set Calendar is held. Digit 0 is dark for a 0. TBIT1, TCY and LDX
; leave A alone, which carries the cell through the choice of the file.
; A time not confirmed (0x6F 0 or 1) is dark in the second half of each
; second.
display1: TCY FLAGS              ; (X 0)
        TBIT1 0
        BR dtime
        AT 6, POWER
        TBIT1 1
        BR dtime0
        JMP keys
dtime0: LDX 0
dtime:  TCY DIGIT
        TMA
        CPAIZ
        AC1AC 6                 ; A = 7 - DIGIT
        LDX 1
        TCY 2
        TBIT1 1
        BR dfa1                 ; Set Alarm 1 held
        TBIT1 0
        BR dfa2                 ; Set Alarm 2 held
        TCY 4
        TBIT1 2
        BR dfcal                ; Set Calendar held
        LDX 0
        BR dget
dfa1:   LDX 2
        BR dget
dfa2:   LDX 3
        BR dget
dfcal:  LDX 5
dget:   TAY
        TMA
dshow:  YNEC 7
        BR dlit                 ; digits 1-3
        MNEZ
        BR dlit
        CLA                     ; digit 0 with a 0: dark
        AC1AC BLANK - 1
dlit:   TDO
        YNEC 7
        BR dsel
        TCY 10                  ; digit 0: PM from the file shown
        TBIT1 3
        BR dpm
        BR dsel
dpm:    TCY LAMPS               ; X 0, 2 or 3 (the date's file, 5, has no PM)
        SETR
dsel:   LDX 0
        TCY DIGIT
        TMY
        SETR
        JMP dlamps

        .section 0
; The colon on digit 1 with the half second; AL1 and AL2 on digit 3.
dlamps: YNEC 1
        BR dl3
        TCY FLAGS
        TBIT1 0
        BR dr6                  ; the colon
        BR dlend
dl3:    YNEC 3
        BR dlend
        TCY FLAGS
        TBIT1 1
        BR dal2
dal1:   TCY FLAGS
        TBIT1 2
        BR dr6                  ; AL1
dlend:  JMP keys
dal2:   TCY AL2LINE
        SETR
        BR dal1
dr6:    TCY LAMPS
        SETR
        BR dlend

; Once every round of the four digits, when every column is fresh: act on
; keys that are down now and were down the round before (debounced), once
; a press, and not while the clock talks. Also with the mains off: the
; clock runs on its battery, only its speech chip and display are dark.
        .section 0
keys:   LDX 0
        BNE DIGIT, 3, knext
        TCY MAINS               ; with the mains off (0), or on and the speech
        DMAN                    ; chip ready (15): 15 or 14 now, + 2 carries
        AC1AC 1
        BR kready
knext:  LDX 0                   ; the next digit
        TCY DIGIT
        IMAC
        TAM
        AC1AC 11
        BR kwrap
        BR kbeep
kwrap:  TCMIY 0                 ; (Y is DIGIT)
kbeep:  AT 1, TONEC              ; a digit the tone loop moved on to: back
        IMAC                    ; to its tone, the next digit's periods
        BR ktone
        JMP alarms
ktone:  TCY TONEM
        TMA
        TCY TONEC
        TAM
        JMP tonehi
kready: FJMP keys1

        .include "alarms.asm"
        .include "keys.asm"
        .include "setting.asm"

; With the mains off the speech chip has no power: what the clock would
; say is dropped.
        .section 0
quiet:  AT 4, PHRASE
        TCMIY 0                 ; PHRASE
        TCMIY 0                 ; STEP
        SET SPEAKING, 0
        AT 1, TONEC             ; and no tone: a turn of the main loop that
        TCMIY 0                 ; the tone loop gave goes on as the battery's
        JMP scan

; A sixtieth with the display dark is OFFLOOPS loops and a fraction: the
; fraction is added up in 256ths, and a sixtieth that carries waits a loop
; more.
        .section 1
offfr:  TCY OFFLO
        TMA
        AC1AC OFFFRACLO - 1
        BR offc
        TAM
        TCY OFFHI
        TMA
        AC1AC OFFFRACHI - 1
        BR offlng
        TAM
offsht: TCY OFFTICK
        TCMIY 0
        FJMP tick
offc:   TAM                     ; a carry from the low nibble
        TCY OFFHI
        TMA
        AC1AC OFFFRACHI
        BR offlng
        TAM
        BR offsht
offlng: TAM
        TCY OFFTICK
        TCMIY 15                ; a loop more: 15, 0, ... OFFLOOPS
        FJMP tick
