// Any bytes as settings.json: the reader accepts or rejects them without a
// crash, and whatever it accepts is a record within every range, which the
// writer turns into a file that reads back as the same record. Every guess
// is told on one line.
#include "settings/settings.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings record;
    std::vector<SettingsGuess> guesses;
    if (!record.loadFromText(std::string(reinterpret_cast<const char*>(data), size), &guesses)) {
        return 0;
    }
    for (const SettingsGuess& guess : guesses) {
        const std::string note = describeGuess(guess);
        if (note.find_first_of("\r\n") != std::string::npos ||
            describeGuessedKey(guess).find(guess.key) != 0) {
            std::abort();
        }
    }
    const bool inRange = record.volume >= 0 && record.volume <= 100 && record.chime >= 0 &&
                         record.chime <= 3 && record.announce >= 0 && record.announce <= 3 &&
                         record.backup_battery >= 0 && record.backup_battery <= 2 &&
                         record.speech_clock_khz >= 40 && record.speech_clock_khz <= 3840 &&
                         record.energy_offset >= -14 && record.energy_offset <= 14 &&
                         record.alarm1_hour >= 0 && record.alarm1_hour <= 23 &&
                         record.alarm2_minute >= 0 && record.alarm2_minute <= 59;
    if (!inRange) {
        std::abort();
    }
    Settings again;
    if (!again.loadFromText(record.toText()) || !(again == record)) {
        std::abort();
    }
    return 0;
}
