// The window halves of time keeping and the alarm monitor: the periodic
// tick, Set time and date, Follow PC clock, the time fields and Stop alarm.
// The deciding is done by the clock's portable code; these apply it.
#pragma once

void clockTick();
void setTimeAndDate();
void setFollowPcClock(bool checked);
void refreshTimeFields(bool force);
void stopAlarm();
