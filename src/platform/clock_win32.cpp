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

namespace {

// Windows waits in whole milliseconds: a wait is rounded up, never down to
// a spin.
DWORD waitMs(int64_t us) {
    return us <= 0 ? 0 : static_cast<DWORD>((us + 999) / 1000);
}

} // namespace

void sleepAtLeastUs(int64_t us) {
    Sleep(waitMs(us));
}

// An auto-reset event: a wait that it ends clears it.
struct WakeSignal::State {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

WakeSignal::WakeSignal() : state_(std::make_unique<State>()) {}

WakeSignal::~WakeSignal() {
    if (state_->event) {
        CloseHandle(state_->event);
    }
}

bool WakeSignal::waitUs(int64_t us) {
    if (!state_->event) {
        Sleep(waitMs(us)); // no event could be made: the rest runs its full length
        return false;
    }
    return WaitForSingleObject(state_->event, waitMs(us)) == WAIT_OBJECT_0;
}

void WakeSignal::set() {
    if (state_->event) {
        SetEvent(state_->event);
    }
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
