; ----------------------------------------------------- setting the clock

; Hour and Minute Forward and Reverse (codes 7-10, in Y) with Set Time,
; Set Calendar or Set Alarm 1 or 2 held change the time, the date or the
; alarm; held, every half second. The code rides in A: LDX, LDP, TCY,
; TBIT1 and TCMIY leave it alone, and the file to change rides in X, which
; the subroutines keep.
        .section 1
kset:   TYA
        LDX 1
        TCY 3
        TBIT1 2
        BR ksT                  ; Set Time
        TCY 4
        TBIT1 2
        BR ksC                  ; Set Calendar
        TCY 2
        TBIT1 1
        BR ksA1                 ; Set Alarm 1
        TBIT1 0
        BR ksA2                 ; Set Alarm 2
        JMP kdone
ksT:    LDX 6                   ; the time confirmed (on the battery
        TCY POWER               ; the loop sets 8 again)
        TCMIY 3
        LDX 0
        BR kstep
ksA1:   LDX 2
        BR ksA
ksA2:   LDX 3
ksA:    TCY 8
        TCMIY 0                 ; the alarm's set flag
kstep:  JMP tstep
ksC:    LDX 6                   ; the date confirms the time too
        TCY POWER
        TCMIY 3
        LDX 5
        JMP cstep

; The time or an alarm: the minutes (and the seconds to 0: an alarm's
; file has nothing there), or the hours.
        .section 1
tstep:  TAY
        YNEC 9
        BR ts1
        BR tsh
ts1:    YNEC 10
        BR ts2
tsh:    JMP hstep
ts2:    TCY 0
        TCMIY 0                 ; sixtieths, sixths, seconds
        TCMIY 0
        TCMIY 0
        TCMIY 0
        JMP mstep

; Minutes of file X: code 8 up, 7 down. Hours: code 10 up, 9 down; AM
; and PM turn over (cell 10, 8) between 11 and 12.
        .section 1
mstep:  TCY 4
        AC1AC 7                 ; carry for 8
        BR mup
        JSR down59
        BR sdone
mup:    TCY 4
        JSR up59
sdone:  JMP kdone
hstep:  TCY 6
        AC1AC 5                 ; carry for 10
        BR hup
        JSR down12
        BNE 7, 1, sdone
        BNE 6, 1, sdone
        BR pmturn
hup:    TCY 6
        JSR up12
        BNE 7, 1, sdone
        BNE 6, 2, sdone
pmturn: TCY 10
        TBIT1 3
        BR pmoff
        SBIT 3
        BR sdone
pmoff:  RBIT 3
        BR sdone

; Subroutines on the two-digit number in file X, units at Y, tens at Y+1.
; They keep X, so the caller's file is the one changed. (No JMP in a
; subroutine: LDP would change the page RETN goes back to.)

; One up, 59 round to 0.
        .section 1
up59:   IMAC
        TAM
        AC1AC 5
        BR u59c
        RETN
u59c:   TCMIY 0                 ; units 0; Y: the tens
        IMAC
        TAM
        AC1AC 9
        BR u59w
        RETN
u59w:   CLA
        TAM
        RETN

; One down, 0 round to 59.
        .section 1
down59: DMAN
        BR d59s
        TCMIY 9                 ; units 9; Y: the tens
        DMAN
        BR d59s
        TCMIY 5                 ; 0 -> 59
        RETN
d59s:   TAM
        RETN

; One up, 12 round to 1 (hours and months).
        .section 1
up12:   IMAC
        TAM
        AC1AC 5
        BR u12c                 ; 9 -> 10
        IYC
        MNEZ
        BR u12t
        RETN
u12t:   DYN
        TMA
        AC1AC 12
        BR u12w                 ; 13 -> 1
        RETN
u12w:   TCMIY 1
        TCMIY 0
        RETN
u12c:   TCMIY 0
        TCMIY 1
        RETN

; One down, 1 round to 12.
        .section 1
down12: DMAN
        BR d12a
        TCMIY 9                 ; 10 -> 9
        TCMIY 0
        RETN
d12a:   TAM
        MNEZ
        BR d12r
        IYC
        MNEZ
        BR d12r                 ; 10 kept its tens
        DYN
        TCMIY 2                 ; 0 -> 12
        TCMIY 1
d12r:   RETN


; The date: the day with the minute keys, the month with the hour keys.
        .section 1
cstep:  TAY
        YNEC 9
        BR cs1
        TCY 6
        JSR down12
        BR cdone
cs1:    YNEC 10
        BR cs2
        TCY 6
        JSR up12
        BR cdone
cs2:    YNEC 7
        BR cs3
        TCY 4
        JSR down31
        BR cdone
cs3:    TCY 4
        JSR up31
cdone:  JMP kdone

; One up, 31 round to 1; one down, 1 round to 31 (days, whatever the month
; while setting: the month's end corrects it at midnight).
        .section 1
up31:   IMAC
        TAM
        AC1AC 5
        BR u31c
        IYC
        TMA
        AC1AC 12
        BR u31t                 ; tens 3 or more
        RETN
u31t:   DYN
        TMA
        AC1AC 13
        BR u31w                 ; 32 -> 1
        RETN
u31w:   TCMIY 1
        TCMIY 0
        RETN
u31c:   TCMIY 0
        IMAC
        TAM
        RETN

        .section 1
down31: DMAN
        BR d31a
        TCMIY 9                 ; x0 -> (x-1)9
        DMAN
        TAM
        RETN
d31a:   TAM
        MNEZ
        BR d31r
        IYC
        MNEZ
        BR d31r
        DYN
        TCMIY 1                 ; 0 -> 31
        TCMIY 3
d31r:   RETN
