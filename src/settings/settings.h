// Everything the user chooses, mirrored in settings.json next to the
// executable: a small UTF-8 JSON object, read by a reader of its own that
// takes what the writer produces and hand-edited variants of it, and
// rewritten whole, atomically through a temporary file, on every change.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The speech chip's clock as the user may set it, and its normal value.
inline constexpr int32_t kSpeechClockMinKhz = 40;
inline constexpr int32_t kSpeechClockMaxKhz = 3840;
inline constexpr int32_t kNormalSpeechClockKhz = 640;
// A window's place on the (virtual) screen and its size, in pixels.
inline constexpr int32_t kWindowPlaceLimit = 32767;
// The Large display window's smallest useful size, outside measure: under
// it the text is too small to be worth a window of its own. The window is
// never made smaller, and a saved size under it is not used.
inline constexpr int32_t kLargeDisplayMinWidth = 200;
inline constexpr int32_t kLargeDisplayMinHeight = 100;
// The energy offset added to each speech frame's energy code: -14 to 14.
inline constexpr int32_t kEnergyOffsetLimit = 14;

// The clock's time is the PC's plus the offset; the calendar runs from 1601
// to 30827, so an offset beyond that span can show no time. Offsets are
// held to it, which also keeps offset x 1000 within 64 bits.
inline constexpr int64_t kOffsetSecondsLimit = 922314988800; // 1 January 1601 to 30828

// settings.json is small; a larger file is not read, and not taken as settings.
inline constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

// What reading one settings file came to.
enum class SettingsFile { Loaded, Missing, Unreadable, TooLarge, NotSettings };

// A value the reader had to guess: its key, its text as the file has it,
// and what it was read as; a key the program does not know is ignored
// (known false). swallowed: the raw text runs on into what looks like the next
// member, so a comma is probably missing and that member was lost. lostKeys
// are the keys found in the swallowed text, and lostMeans what the program
// now uses in their place, in the user's words ("alarm 1 is off").
struct SettingsGuess {
    std::string key;
    std::string text;
    std::string readAs;
    bool swallowed = false;
    bool known = true;
    std::vector<std::string> lostKeys;
    std::string lostMeans;
};

// One of the clock's two alarms: its time and its switch.
struct AlarmSetting {
    int hour = 0;   // 0-23
    int minute = 0; // 0-59
    bool on = false;
};

struct Settings {
    // One field per key of settings.json, named after it.
    std::u16string rom_folder;
    bool follow_pc_clock = true;
    int64_t offset_seconds = 0;
    int32_t alarm1_hour = 0;
    int32_t alarm1_minute = 0;
    bool alarm1_on = false;
    int32_t alarm2_hour = 0;
    int32_t alarm2_minute = 0;
    bool alarm2_on = false;
    int32_t chime = 0;    // 0 off, 1 every 15 minutes, 2 every 30 minutes, 3 every hour
    int32_t announce = 0; // as chime
    int32_t volume = 80;
    int32_t clock_volume_slider = 100;
    bool amplifier_hiss = false;
    bool make_up_volume = true;
    bool power_up_garbage = true;
    bool start_in_system_tray = false;
    int32_t backup_battery = 0; // 0 good, 1 low, 2 missing
    int32_t speech_clock_khz = kNormalSpeechClockKhz;
    bool short_pitch = false;
    bool speak_slow = false;
    int32_t energy_offset = 0;
    // The global hotkeys are registered, and the computer is woken for an
    // alarm that is on.
    bool global_hotkeys = true;
    bool wake_for_alarms = true;
    // The Large display window's place and size in pixels; a width of 0:
    // not placed yet (it opens centred on the main window).
    int32_t large_display_x = 0;
    int32_t large_display_y = 0;
    int32_t large_display_width = 0;
    int32_t large_display_height = 0;
    // Quillomat has a shortcut in the user's Start menu (made and removed
    // with the check box).
    bool start_menu_shortcut = false;

    // Whether the Large display window has a saved place to open at: placed
    // once, and not smaller than the window's smallest useful size.
    bool largeDisplayPlaced() const {
        return large_display_width >= kLargeDisplayMinWidth &&
               large_display_height >= kLargeDisplayMinHeight;
    }

    // Alarm 1 or 2 as the record holds it, and into the record.
    AlarmSetting alarm(int number) const {
        return number == 1 ? AlarmSetting{alarm1_hour, alarm1_minute, alarm1_on}
                           : AlarmSetting{alarm2_hour, alarm2_minute, alarm2_on};
    }
    void setAlarm(int number, const AlarmSetting& setting) {
        (number == 1 ? alarm1_hour : alarm2_hour) = setting.hour;
        (number == 1 ? alarm1_minute : alarm2_minute) = setting.minute;
        (number == 1 ? alarm1_on : alarm2_on) = setting.on;
    }

    // Reads settings.json next to the executable, else the read-only copy
    // in the roaming application-data folder. False (and the record
    // unchanged) when neither opens or the text is not accepted.
    bool load();
    // Writes settings.json next to the executable; true when the new file
    // is in place. On failure the previous file is untouched.
    bool save() const;

    // The same, for given files: the fallback only when the first file does
    // not exist.
    bool loadFromFiles(const std::u16string& path, const std::u16string& fallback);
    // One file; the record changes only when it is Loaded. Every value
    // that had to be guessed is noted in guesses, when given.
    SettingsFile loadFile(const std::u16string& path,
                          std::vector<SettingsGuess>* guesses = nullptr);
    bool saveTo(const std::u16string& path) const;
    // Interprets the text of a settings file (UTF-8, or UTF-16 with a
    // byte-order mark); false leaves the record as it was.
    bool loadFromText(const std::string& text, std::vector<SettingsGuess>* guesses = nullptr);
    // The text the writer produces.
    std::string toText() const;

    bool operator==(const Settings&) const = default;
};

// settings.json in the executable's folder.
std::u16string settingsFilePath();
// The read-only copy in the roaming application-data folder.
std::u16string settingsFallbackPath();

// The settings file's JSON reader: the top-level object's members as key
// and value text. False when the text is not accepted.
// rawKeys, when given, receives the keys whose value was not a string.
bool parseSettingsJson(const std::string& text, std::map<std::string, std::string>& members,
                       std::set<std::string>* rawKeys = nullptr);

// How guessed settings are told: one line for each, as
// `alarm1_on: "True" was read as false.`
std::string describeGuess(const SettingsGuess& guess);
// The same, short, for a list of guessed keys: the key, and what was lost
// with it, as `alarm1_minute (alarm1_on on the next line was lost: alarm 1
// is off)`.
std::string describeGuessedKey(const SettingsGuess& guess);

// The words the file uses for chime and announce, and for the battery.
extern const char* const kIntervalWords[4];
extern const char* const kBatteryWords[3];
