/*
 * Passes each clock function on to its Windows call, with the counter's rate asked from the
 * system, not assumed.
 */
#include "platform/clock.h"

#include <windows.h>

int64_t performanceCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t performanceFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

void sleepAtLeastUs(int64_t us) {
    // Rounds up to whole milliseconds: 1 us gives 1, 1001 us gives 2. A negative wait must not
    // reach the cast, where it would become a very long one.
    Sleep(us <= 0 ? 0 : static_cast<DWORD>((us + 999) / 1000));
}

uint64_t tickCountMs() {
    return GetTickCount64();
}

CalendarTime localTimeNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return CalendarTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                        now.wMinute, now.wSecond, now.wMilliseconds};
}
