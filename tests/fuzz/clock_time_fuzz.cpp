// The clock's time in its memory and as timestamps: any timestamp, any
// offset, any memory contents and any choice of the time fields. Every
// conversion that succeeds is undone by its inverse, a written time reads
// back to within a sixtieth of a second (17 ms, the cells' rounding),
// and nothing overflows.
#include "clock/clock_memory.h"
#include "clock/time_sync.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int64_t ms = static_cast<int64_t>(input.wide());
    CalendarTime calendar{};
    if (calendarFromMs(ms, calendar)) {
        int64_t back = 0;
        if (!msFromCalendar(calendar, back) || back != ms) {
            std::abort();
        }
    }
    const int64_t pcNow = static_cast<int64_t>(input.wide() % 900000000000000ull);
    const int64_t offset = static_cast<int64_t>(input.wide());
    const int64_t clock = clockTimeMs(pcNow, offset);

    ClockRam ram{};
    for (unsigned char& cell : ram) {
        cell = input.byte();
    }
    int64_t read = 0;
    readClockTime(ram, clock, read);
    writeClockTime(ram, clock);
    CalendarTime shown{};
    if (calendarFromMs(clock, shown)) {
        int64_t again = 0;
        if (!readClockTime(ram, clock, again) || again > clock || clock - again > 17) {
            std::abort();
        }
    }
    const AlarmSetting alarm{input.byte() % 24, input.byte() % 60, (input.byte() & 1) != 0};
    writeClockAlarm(ram, 1 + (input.byte() & 1), alarm);

    const TimeChoice choice{input.byte() % 12, input.byte() % 60, input.byte() & 1,
                            input.byte() % 12, input.byte() % 31};
    const SetTimeResult result = chooseTimeAndDate(choice, clock, pcNow);
    if (result.ok && result.offsetSeconds != (result.targetMs - pcNow) / 1000) {
        std::abort();
    }
    if (result.message.empty()) {
        std::abort();
    }
    return 0;
}
