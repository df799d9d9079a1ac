/*
 * Arms one waitable timer at an absolute UTC time worked out from PC local time. The handle is
 * created at the first nonzero set, reused by later ones and closed in the destructor; a time of 0
 * cancels the wait but keeps the handle.
 */
#include "ui/wake_timer.h"

#include "clock/clock_memory.h"

WakeTimer::~WakeTimer() {
    if (timer_) {
        CancelWaitableTimer(timer_);
        CloseHandle(timer_);
    }
}

bool WakeTimer::set(int64_t localMs) {
    if (localMs == 0) {
        if (timer_) {
            CancelWaitableTimer(timer_);
        }
        return true;
    }
    if (!timer_ && !(timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr))) {
        return false;
    }
    // The local time to the system's (UTC) time, by the zone's rules at that
    // date; a positive due time is absolute.
    CalendarTime calendar{};
    if (!calendarFromMs(localMs, calendar)) {
        return false;
    }
    const SYSTEMTIME local{static_cast<WORD>(calendar.year),
                           static_cast<WORD>(calendar.month),
                           0,
                           static_cast<WORD>(calendar.day),
                           static_cast<WORD>(calendar.hour),
                           static_cast<WORD>(calendar.minute),
                           static_cast<WORD>(calendar.second),
                           static_cast<WORD>(calendar.milliseconds)};
    SYSTEMTIME universal{};
    FILETIME due{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) ||
        !SystemTimeToFileTime(&universal, &due)) {
        return false;
    }
    LARGE_INTEGER dueTime;
    dueTime.LowPart = due.dwLowDateTime;
    dueTime.HighPart = static_cast<LONG>(due.dwHighDateTime);
    // SetWaitableTimer succeeds even where the system cannot resume from sleep, and tells of it
    // only through ERROR_NOT_SUPPORTED. The last error is cleared first so that an older code is
    // not taken for this call's.
    SetLastError(ERROR_SUCCESS);
    return SetWaitableTimer(timer_, &dueTime, 0, nullptr, nullptr, TRUE) &&
           GetLastError() != ERROR_NOT_SUPPORTED;
}
