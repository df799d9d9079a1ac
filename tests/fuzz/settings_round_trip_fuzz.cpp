// Any settings record the program can hold, written and read back: the
// same record, whatever its folder name holds.
#include "fuzz_input.h"
#include "settings/settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    Settings record;
    auto pick = [&input](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(input.word() % static_cast<uint32_t>(high - low + 1));
    };
    record.follow_pc_clock = input.byte() & 1;
    record.offset_seconds =
        record.follow_pc_clock
            ? 0
            : static_cast<int64_t>(input.wide() % (2 * kOffsetSecondsLimit + 1)) - kOffsetSecondsLimit;
    record.alarm1_hour = pick(0, 23);
    record.alarm1_minute = pick(0, 59);
    record.alarm1_on = input.byte() & 1;
    record.alarm2_hour = pick(0, 23);
    record.alarm2_minute = pick(0, 59);
    record.alarm2_on = input.byte() & 1;
    record.chime = pick(0, 3);
    record.announce = pick(0, 3);
    record.volume = pick(0, 100);
    record.clock_volume_slider = pick(0, 100);
    record.amplifier_hiss = input.byte() & 1;
    record.make_up_volume = input.byte() & 1;
    record.power_up_garbage = input.byte() & 1;
    record.start_in_system_tray = input.byte() & 1;
    record.backup_battery = pick(0, 2);
    record.speech_clock_khz = pick(kSpeechClockMinKhz, kSpeechClockMaxKhz);
    record.short_pitch = input.byte() & 1;
    record.speak_slow = input.byte() & 1;
    record.energy_offset = pick(-14, 14);
    // The rest is the folder name, as UTF-16 code units (any of them,
    // unpaired surrogates too, which the writer turns into U+FFFD).
    while (input.left() >= 2) {
        const char16_t unit = static_cast<char16_t>(input.byte() << 8 | input.byte());
        record.rom_folder += (unit >= 0xD800 && unit <= 0xDFFF) || unit == 0 ? u'\uFFFD' : unit;
    }
    Settings loaded;
    if (!loaded.loadFromText(record.toText()) || !(loaded == record)) {
        std::abort();
    }
    return 0;
}
