/*
 * Turns the text of a settings file into a Settings record and back. Loading decodes the bytes,
 * parses them into a map from key to value text, and then fills each field from the map, so a
 * value of the wrong form is defaulted or clamped instead of failing the load. If the caller wants
 * notes, values that had to be guessed are listed before the fields are filled, and the notes on
 * swallowed members are completed afterwards, since they describe the finished record. Saving
 * writes a temporary file first and then moves it into place.
 */
#include "settings/settings.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

// The index is the number held in chime and announce. The same words are written to the file,
// matched on reading and used in notes, so a word changed here is no longer recognised in files
// already saved and reads as off. The masks with 3 rely on there being four.
const char* const kIntervalWords[4] = {"off", "every 15 minutes", "every 30 minutes", "every hour"};
// Indexed by backup_battery. readBattery and understood compare with the same words spelled out,
// so a change here has to be made there too.
const char* const kBatteryWords[3] = {"good", "low", "missing"};

namespace {

// A fixed set, independent of the locale; a byte above 0x7F is simply not white, whatever the sign
// of char.
bool isWhite(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// A cursor over one text, shared by the file parser and by swallowedKeys, which runs it again over
// a single value. peek does no check of its own, so callers test atEnd first.
class Reader {
  public:
    explicit Reader(const std::string& text) : text_(text) {}

    void skipWhite() {
        while (at_ < text_.size() && isWhite(text_[at_])) {
            ++at_;
        }
    }
    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }
    void next() { ++at_; }

    // A string from the double quote under the cursor; false when there is
    // none or it never ends.
    bool readString(std::string& value) {
        if (atEnd() || peek() != '"') {
            return false;
        }
        ++at_;
        value.clear();
        while (at_ < text_.size()) {
            const char ch = text_[at_++];
            if (ch == '"') {
                return true;
            }
            if (ch != '\\') {
                value += ch;
                continue;
            }
            // The break leads to the false at the end: the closing quote was never met.
            if (at_ >= text_.size()) {
                value += '\\'; // a backslash at the very end stands for itself
                break;
            }
            const char escaped = text_[at_++];
            if (escaped == 'n') {
                value += '\n';
            } else if (escaped == 't') {
                value += '\t';
            } else if (escaped == 'u') {
                // Four characters read as hexadecimal, as strtol would; the
                // low eight bits make one byte.
                const std::string digits = text_.substr(at_, 4);
                // Near the end of the text fewer than four characters may be left; advancing by
                // what was taken keeps the cursor inside the text.
                at_ += digits.size();
                value += static_cast<char>(std::strtol(digits.c_str(), nullptr, 16) & 0xFF);
            } else {
                // Here the quote, the backslash and the slash stand for themselves.
                value += escaped;
            }
        }
        return false;
    }

    // A value that is not a string: raw text up to a comma or closing brace
    // outside any brackets or braces opened within it, trailing white space
    // removed.
    std::string readRaw() {
        std::string value;
        int depth = 0;
        while (at_ < text_.size()) {
            const char ch = text_[at_];
            // The comma or brace is left under the cursor, because the parser decides by it
            // whether another member follows. Quotes are not looked at: with the comma missing
            // after 80, the value runs on through the next line as 80, a line break and "chime":
            // "off", which noteGuesses later detects.
            if (depth == 0 && (ch == ',' || ch == '}')) {
                break;
            }
            // Depth keeps the comma inside [1, 2] from ending the value. A closing bracket with
            // none open is kept as plain text.
            if (ch == '{' || ch == '[') {
                ++depth;
            } else if ((ch == '}' || ch == ']') && depth > 0) {
                --depth;
            }
            value += ch;
            ++at_;
        }
        while (!value.empty() && isWhite(value.back())) {
            value.pop_back();
        }
        return value;
    }

  private:
    // Only a reference is held, so the text must outlive the reader.
    const std::string& text_;
    std::size_t at_ = 0;
};

// The C library's atoi, saturating instead of overflowing.
int64_t atoiValue(const std::string& text, int64_t lowest, int64_t highest) {
    // Leading white space and one sign are skipped, and reading stops at the first character that
    // is no digit: "80 percent" gives 80. Text without digits counts as 0, which is then brought
    // into the range like any other number.
    std::size_t i = 0;
    while (i < text.size() && isWhite(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        if (!saturated) {
            // Tests before multiplying, since signed overflow is undefined. With the digit 8 the
            // bound is 922337203685477579, so 922337203685477580 saturates; with the digit 7 the
            // bound is one higher and the same value still fits.
            if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
                saturated = true;
            } else {
                value = value * 10 + digit;
            }
        }
    }
    // The number is beyond what 64 bits hold, so its sign alone tells which limit it passed.
    if (saturated) {
        return negative ? lowest : highest;
    }
    // value is never negative here, so negating it cannot overflow.
    value = negative ? -value : value;
    return value < lowest ? lowest : value > highest ? highest : value;
}

// Saturates at the 32-bit limits, so that the cast loses nothing.
int32_t intValue(const std::string& text) {
    return static_cast<int32_t>(
        atoiValue(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t clampInt(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

using Members = std::map<std::string, std::string>;

// The fallback is clamped as well, so the result lies within low and high even when the key is
// absent.
int32_t readInt(const Members& members, const char* key, int32_t fallback, int32_t low,
                int32_t high) {
    const auto found = members.find(key);
    return clampInt(found == members.end() ? fallback : intValue(found->second), low, high);
}

// The fallback serves only an absent key. A key that is present with anything but the exact word
// true, such as 1 or True, reads as false even where the fallback is true; readSwitchOn leans the
// other way.
bool readBool(const Members& members, const char* key, bool fallback) {
    const auto found = members.find(key);
    return found == members.end() ? fallback : found->second == "true";
}

// The text up to the first white space: a value that swallowed the next
// member (a missing comma) still begins with what was typed for it.
std::string firstWord(const std::string& text) {
    // For false followed by a line break and "volume": 70 this returns false, so the switch is
    // still turned off as typed.
    std::size_t end = 0;
    while (end < text.size() && !isWhite(text[end])) {
        ++end;
    }
    return text.substr(0, end);
}

// A switch that is on unless the file says false: a typing slip (1, yes)
// leaves it on, as it was before the file had the key.
bool switchOn(const std::string& value) {
    return firstWord(value) != "false";
}

bool readSwitchOn(const Members& members, const char* key) {
    const auto found = members.find(key);
    return found == members.end() || switchOn(found->second);
}

// Tries the four words first, then a leading digit, and otherwise gives 0, off. An absent key is
// off too.
int32_t readInterval(const Members& members, const char* key) {
    const auto found = members.find(key);
    if (found == members.end()) {
        return 0;
    }
    const std::u16string text = utf16FromUtf8(found->second);
    for (int32_t i = 0; i < 4; ++i) {
        if (text == utf16FromUtf8(kIntervalWords[i])) {
            return i;
        }
    }
    // Masking keeps any number within the four words: 3 is every hour, 5 becomes 1, every 15
    // minutes. A minus sign is not a digit, so -1 ends as off.
    if (!found->second.empty() && std::isdigit(static_cast<unsigned char>(found->second[0]))) {
        return intValue(found->second) & 3;
    }
    return 0;
}

// Any word but low and missing, and an absent key, counts as a good battery.
int32_t readBattery(const Members& members) {
    const auto found = members.find("backup_battery");
    if (found == members.end()) {
        return 0;
    }
    return found->second == "low" ? 1 : found->second == "missing" ? 2 : 0;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"') {
            out += "\\\"";
        } else if (ch == '\\') {
            out += "\\\\";
        } else if (byte < 0x20) {
            // Six characters and the terminating zero need seven of the eight bytes.
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}

// A file saved as UTF-16 with a byte-order mark (Notepad's "Unicode"), as
// UTF-8; other text as it is. False for UTF-16 cut within a character.
bool textAsUtf8(const std::string& raw, std::string& text) {
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the mark.
    const bool little = raw.rfind("\xFF\xFE", 0) == 0;
    const bool big = raw.rfind("\xFE\xFF", 0) == 0;
    if (!little && !big) {
        text = raw;
        return true;
    }
    if (raw.size() % 2 != 0) {
        return false;
    }
    std::u16string wide;
    wide.reserve(raw.size() / 2);
    // Starts at 2 to leave the byte-order mark out of the text.
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
        const auto first = static_cast<unsigned char>(raw[i]);
        const auto second = static_cast<unsigned char>(raw[i + 1]);
        // The mark tells which byte of the pair is the low one: 41 00 in little-endian order and
        // 00 41 in big-endian order both give 0x0041, the letter A.
        wide += static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
    }
    text = utf8FromUtf16(wide);
    return true;
}

} // namespace

// Reads one object of string keys into members and returns true at its closing brace; what follows
// the brace is not looked at. rawKeys, which may be null, collects the keys whose value stood
// without quotes. On false, members may already hold what came before the trouble, so the caller
// must not use it.
bool parseSettingsJson(const std::string& text, Members& members, std::set<std::string>* rawKeys) {
    Reader reader(text);
    reader.skipWhite();
    if (reader.atEnd() || reader.peek() != '{') {
        return false;
    }
    reader.next();
    for (;;) {
        reader.skipWhite();
        // This covers the empty object and also a comma left before the closing brace.
        if (!reader.atEnd() && reader.peek() == '}') {
            return true;
        }
        std::string key;
        if (!reader.readString(key)) {
            return false;
        }
        reader.skipWhite();
        if (reader.atEnd() || reader.peek() != ':') {
            return false;
        }
        reader.next();
        reader.skipWhite();
        std::string value;
        if (!reader.atEnd() && reader.peek() == '"') {
            if (!reader.readString(value)) {
                return false;
            }
            // For a key given twice the last value wins, so the mark must follow it: a quoted
            // value takes away the mark an earlier raw one left.
            if (rawKeys) {
                rawKeys->erase(key);
            }
        } else {
            // The value may come back empty, as when a comma directly follows the colon.
            value = reader.readRaw();
            if (rawKeys) {
                rawKeys->insert(key);
            }
        }
        members[key] = value;
        reader.skipWhite();
        // The text ended before the closing brace, as in a file cut short, and is refused as a
        // whole.
        if (reader.atEnd()) {
            return false;
        }
        if (reader.peek() == '}') {
            return true;
        }
        // Only a quoted value can lead here, since a raw one stops at a comma, a brace or the end.
        // A comma missing after a string therefore fails the whole text, while one missing after a
        // raw value makes it swallow the next member.
        if (reader.peek() != ',') {
            return false;
        }
        reader.next();
    }
}

namespace {

// SwitchOn: a bool whose unreadable value keeps its default, on.
enum class Kind { Text, Bool, SwitchOn, Int, Int64, Interval, Battery };

// One known key: how its text is read and, for the integer kinds, the inclusive range it is held
// to. The other kinds leave low and high at 0 and do not use them.
struct KeyInfo {
    const char* key;
    Kind kind;
    int64_t low, high; // integers
};

// The keys the program knows; any other key is noted as unknown. Each key toText writes needs an
// entry, or the program's own file would draw a note. loadFromText uses the entries of its integer
// keys without testing for null, so those must be here in any case. The order does not matter, as
// keyInfo searches by name.
const KeyInfo kKeys[] = {
    {"rom_folder", Kind::Text, 0, 0},
    {"follow_pc_clock", Kind::Bool, 0, 0},
    {"offset_seconds", Kind::Int64, -kOffsetSecondsLimit, kOffsetSecondsLimit},
    {"alarm1_hour", Kind::Int, 0, 23},
    {"alarm1_minute", Kind::Int, 0, 59},
    {"alarm1_on", Kind::Bool, 0, 0},
    {"alarm2_hour", Kind::Int, 0, 23},
    {"alarm2_minute", Kind::Int, 0, 59},
    {"alarm2_on", Kind::Bool, 0, 0},
    {"chime", Kind::Interval, 0, 0},
    {"announce", Kind::Interval, 0, 0},
    {"volume", Kind::Int, 0, 100},
    {"clock_volume_slider", Kind::Int, 0, 100},
    {"amplifier_hiss", Kind::Bool, 0, 0},
    {"make_up_volume", Kind::Bool, 0, 0},
    {"power_up_garbage", Kind::Bool, 0, 0},
    {"start_in_system_tray", Kind::Bool, 0, 0},
    {"backup_battery", Kind::Battery, 0, 0},
    {"short_pitch", Kind::Bool, 0, 0},
    {"speak_slow", Kind::Bool, 0, 0},
    {"energy_offset", Kind::Int, -kEnergyOffsetLimit, kEnergyOffsetLimit},
    {"speech_clock_khz", Kind::Int, kSpeechClockMinKhz, kSpeechClockMaxKhz},
    {"global_hotkeys", Kind::SwitchOn, 0, 0},
    {"wake_for_alarms", Kind::SwitchOn, 0, 0},
    {"large_display_x", Kind::Int, -kWindowPlaceLimit, kWindowPlaceLimit},
    {"large_display_y", Kind::Int, -kWindowPlaceLimit, kWindowPlaceLimit},
    {"large_display_width", Kind::Int, 0, kWindowPlaceLimit},
    {"large_display_height", Kind::Int, 0, kWindowPlaceLimit},
    {"start_menu_shortcut", Kind::Bool, 0, 0},
};

// An optional minus sign and decimal digits, nothing else.
bool plainDecimal(const std::string& text) {
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    // Catches both the empty text and a lone minus sign, which have no digit after the sign's
    // place.
    if (text.size() == first) {
        return false;
    }
    for (std::size_t i = first; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Whether the value is one the reader took without guessing; read is what
// it was read as, for the note when it was not.
bool understood(const KeyInfo& info, const std::string& value, std::string& read) {
    // Each case repeats the rule of the function that fills the field, so the two must be changed
    // together; otherwise a note would tell the user something the record does not hold. read is
    // left alone for Text and for an interval given in words.
    switch (info.kind) {
    case Kind::Text:
        return true;
    case Kind::Bool:
        // yes is read as false and noted, whereas for a SwitchOn key it is read as true and noted.
        read = value == "true" ? "true" : "false";
        return value == "true" || value == "false";
    case Kind::SwitchOn:
        read = switchOn(value) ? "true" : "false";
        return value == "true" || value == "false";
    case Kind::Int:
    case Kind::Int64: {
        const int64_t number = atoiValue(value, info.low, info.high);
        read = std::to_string(number);
        // Comparing the number's own text with the value exposes clamping and odd spelling alike:
        // for a minute, 75 is read as 59 and 07 as 7, and both are noted. -0 is let through, as it
        // prints as 0.
        return plainDecimal(value) && read == (value == "-0" ? "0" : value);
    }
    case Kind::Interval: {
        for (const char* word : kIntervalWords) {
            if (value == word) {
                return true;
            }
        }
        // The upper limit is the one intValue saturates at, so that a huge number masks to the
        // same word here as in readInterval.
        const int64_t number = atoiValue(value, 0, std::numeric_limits<int32_t>::max());
        const bool digit = !value.empty() && std::isdigit(static_cast<unsigned char>(value[0]));
        read = kIntervalWords[digit ? number & 3 : 0];
        // A single digit from 0 to 3 names its word directly. 4 is masked to 0 and 5 to 1, so both
        // are noted.
        return value.size() == 1 && value[0] >= '0' && value[0] <= '3';
    }
    case Kind::Battery:
        read = value == "low" ? "low" : value == "missing" ? "missing" : "good";
        return value == "good" || value == "low" || value == "missing";
    }
    return true;
}

// A key's kind and range, or null for a key the program does not know.
const KeyInfo* keyInfo(const std::string& key) {
    // The pointer returned leads into the constant table and stays valid for the whole run.
    for (const KeyInfo& known : kKeys) {
        if (key == known.key) {
            return &known;
        }
    }
    return nullptr;
}

// Lists the unknown keys and the values that had to be guessed, in the map's order, which is by
// key and not by place in the file. lostKeys and lostMeans stay empty here; noteLost fills them
// when the record is complete.
void noteGuesses(const Members& members, const std::set<std::string>& rawKeys,
                 std::vector<SettingsGuess>& guesses) {
    for (const auto& [key, value] : members) {
        const KeyInfo* info = keyInfo(key);
        if (!info) {
            guesses.push_back(SettingsGuess{key, value, std::string(), false, false, {}, {}});
            continue;
        }
        std::string read;
        // A quote, colon or line break inside a raw value means that it ran on into the next
        // member. Quoted values are left out of this test, since a folder such as C:\ROM rightly
        // holds a colon.
        const bool swallowed =
            rawKeys.count(key) != 0 && value.find_first_of("\":\n\r") != std::string::npos;
        // The second test matters for Text, which understood accepts whatever it holds; for Text
        // read is still empty and is set to the value below.
        if (!understood(*info, value, read) || swallowed) {
            if (info->kind == Kind::Text) {
                read = value;
            }
            guesses.push_back(SettingsGuess{key, value, read, swallowed, true, {}, {}});
        }
    }
}

// Line breaks and runs of blanks as one space, so that a note reads on one
// line; long texts cut short.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (isWhite(ch)) {
            // White space at the start is dropped, and a run of it adds a single space.
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += ch;
        }
    }
    // 57 and the three dots make 60 again, the longest text let through whole.
    if (out.size() > 60) {
        out.resize(57);
        out.append("...");
    }
    return out;
}

// The keys of the members a raw value swallowed: the strings that stand
// outside any brackets or braces and are followed by a colon.
std::vector<std::string> swallowedKeys(const std::string& raw) {
    // For 80 "chime": "off" the result is chime alone: "off" has no colon after it. Strings inside
    // braces or brackets belong to a nested value and are passed over.
    std::vector<std::string> keys;
    Reader reader(raw);
    int depth = 0;
    while (!reader.atEnd()) {
        const char ch = reader.peek();
        if (ch == '"') {
            std::string text;
            // A string that never closes reaches to the end, so there is nothing left to search.
            if (!reader.readString(text)) {
                break;
            }
            reader.skipWhite();
            const bool key = depth == 0 && !reader.atEnd() && reader.peek() == ':';
            // A key met twice is listed once.
            if (key && std::find(keys.begin(), keys.end(), text) == keys.end()) {
                keys.push_back(text);
            }
            // readString and skipWhite have already moved the cursor on; a further step would skip
            // the character after the string.
            continue;
        }
        if (ch == '{' || ch == '[') {
            ++depth;
        } else if ((ch == '}' || ch == ']') && depth > 0) {
            --depth;
        }
        reader.next();
    }
    return keys;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The test for the first item comes first, so that a single item gets no "and" before it.
        out += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// A time as the clock shows it: 7:05 AM, 12:00 PM.
std::string clockTime(int hour, int minute) {
    char text[16];
    // Hours 0 and 12 both show as 12: 0:05 becomes 12:05 AM, 12:00 stays 12:00 PM and 13:30
    // becomes 1:30 PM.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    std::snprintf(text, sizeof text, "%d:%02d %s", twelve, minute, hour < 12 ? "AM" : "PM");
    return text;
}

std::string onOff(bool on) {
    return on ? "on" : "off";
}

// The sound's and the speech chip's settings, as whatItIs says them; empty
// for another key.
std::string whatTheSoundIs(const Settings& s, const std::string& key) {
    // The empty text at the end is a signal to whatItIs that the key belongs elsewhere, so each
    // branch has to return something.
    if (key == "volume") {
        return "the volume is " + std::to_string(s.volume) + " percent";
    }
    if (key == "clock_volume_slider") {
        return "the clock volume slider is at " + std::to_string(s.clock_volume_slider) +
               " percent";
    }
    if (key == "amplifier_hiss") {
        return "amplifier hiss is " + onOff(s.amplifier_hiss);
    }
    if (key == "make_up_volume") {
        return "make up volume is " + onOff(s.make_up_volume);
    }
    if (key == "power_up_garbage") {
        return "speech chip garbage at power-up is " + onOff(s.power_up_garbage);
    }
    if (key == "backup_battery") {
        // The index is used unmasked; readBattery yields only 0, 1 or 2.
        return "the backup battery is " + std::string(kBatteryWords[s.backup_battery]);
    }
    if (key == "short_pitch") {
        return "the short pitch period is " + onOff(s.short_pitch);
    }
    if (key == "speak_slow") {
        return "speak slow is " + onOff(s.speak_slow);
    }
    if (key == "energy_offset") {
        return "the energy offset is " + std::to_string(s.energy_offset);
    }
    if (key == "speech_clock_khz") {
        return "the speech chip clock is " + std::to_string(s.speech_clock_khz) + " kilohertz";
    }
    return std::string();
}

// The Large display window's place and size, as whatItIs says them.
std::string whereTheLargeDisplayIs(const Settings& s, const std::string& key) {
    // Without a remembered place the single numbers say nothing to the user, so all four keys give
    // this same sentence.
    if (!s.largeDisplayPlaced()) {
        return "the Large display window opens at its usual place and size";
    }
    if (key == "large_display_x" || key == "large_display_y") {
        const bool x = key == "large_display_x";
        const int32_t at = x ? s.large_display_x : s.large_display_y;
        const std::string edge = x ? "left" : "top";
        return at == 0 ? "the Large display window opens at the " + edge + " edge of the screen"
                       : "the Large display window opens " + std::to_string(at) +
                             " pixels from the " + edge + " edge of the screen";
    }
    return "the Large display window opens " + std::to_string(s.large_display_width) + " by " +
           std::to_string(s.large_display_height) + " pixels";
}

// What the record now holds for a known key, as the user meets it.
std::string whatItIs(const Settings& s, const std::string& key) {
    // Describes the value in use, not the one typed, so the record has to be filled before this is
    // called.
    const auto alarm = [&s](int number) {
        const AlarmSetting a = s.alarm(number);
        return "alarm " + std::to_string(number) + " is set for " + clockTime(a.hour, a.minute);
    };
    const auto interval = [](int32_t value) { return std::string(kIntervalWords[value & 3]); };
    if (key == "rom_folder") {
        return s.rom_folder.empty() ? "no ROM folder is remembered"
                                    : "the ROM folder is " + oneLine(utf8FromUtf16(s.rom_folder));
    }
    // While the clock follows the PC, loading sets the offset to 0, so an offset key is answered
    // with the fact that counts: that the clock follows.
    if (key == "follow_pc_clock" || (key == "offset_seconds" && s.follow_pc_clock)) {
        return s.follow_pc_clock ? "the clock follows the PC clock"
                                 : "the clock does not follow the PC clock";
    }
    if (key == "offset_seconds") {
        return s.offset_seconds == 0 ? "the clock shows the PC's time"
                                     : "the clock keeps its own time, apart from the PC's";
    }
    if (key == "alarm1_hour" || key == "alarm1_minute") {
        return alarm(1);
    }
    if (key == "alarm2_hour" || key == "alarm2_minute") {
        return alarm(2);
    }
    if (key == "alarm1_on" || key == "alarm2_on") {
        // Character 5 of alarm1_on or alarm2_on is the alarm's number.
        return "alarm " + std::string(1, key[5]) + " is " + onOff(s.alarm(key[5] - '0').on);
    }
    if (key == "chime") {
        return s.chime == 0 ? "the clock does not chime" : "the clock chimes " + interval(s.chime);
    }
    if (key == "announce") {
        return s.announce == 0 ? "the time is not announced"
                               : "the time is announced " + interval(s.announce);
    }
    if (key == "start_in_system_tray") {
        return s.start_in_system_tray ? "Quillomat starts in the system tray"
                                      : "Quillomat does not start in the system tray";
    }
    if (key == "global_hotkeys") {
        return "the global hotkeys are " + onOff(s.global_hotkeys);
    }
    if (key == "wake_for_alarms") {
        return s.wake_for_alarms ? "the computer is woken for alarms"
                                 : "the computer is not woken for alarms";
    }
    if (key == "start_menu_shortcut") {
        return s.start_menu_shortcut ? "Quillomat is in the Start menu"
                                     : "Quillomat is not in the Start menu";
    }
    const std::string sound = whatTheSoundIs(s, key);
    // Whatever no branch has claimed is taken for a Large display key. A new key in the table
    // therefore needs a branch of its own above, or it would be described as that window's place.
    return sound.empty() ? whereTheLargeDisplayIs(s, key) : sound;
}

// A key the program does not know, as the user reads it: in double quotes.
std::string quotedKey(const std::string& key) {
    std::string out(1, '"');
    out.append(oneLine(key));
    out.push_back('"');
    return out;
}

// Which members a guessed value swallowed, and what the program uses in
// their place: for a key the file gives again elsewhere, that other line.
void noteLost(const Settings& record, const Members& members, SettingsGuess& guess) {
    // Works on the whole value text, not on what it was read as, because the lost members are in
    // the part that reading ignored.
    guess.lostKeys = swallowedKeys(guess.text);
    std::vector<std::string> means;
    for (const std::string& key : guess.lostKeys) {
        std::string mean;
        if (!keyInfo(key)) {
            // With one lost key the sentence has just named it, so "it" is enough; with several
            // each must be named again.
            mean = guess.lostKeys.size() == 1
                       ? "it is not a setting Quillomat knows"
                       : quotedKey(key) + " is not a setting Quillomat knows";
        } else {
            mean = whatItIs(record, key);
            // The guess's own key is in members because of the guess itself, which does not show
            // that another line gives it. For a different key found there, a later "chime": "every
            // hour" makes the note say that another line gives chime, so the clock chimes every
            // hour.
            if (key != guess.key && members.count(key) != 0) {
                mean = "another line gives " + key + ", so " + mean;
            }
        }
        // Several keys can share one sentence: a lost alarm1_hour and alarm1_minute both yield the
        // time of alarm 1, which is said once.
        if (std::find(means.begin(), means.end(), mean) == means.end()) {
            means.push_back(mean);
        }
    }
    guess.lostMeans = listed(means);
}

// The lost keys as the user reads them: known ones by name, others quoted.
std::string lostClause(const SettingsGuess& guess) {
    // Needs noteLost to have run, as it ends with the lostMeans prepared there.
    std::vector<std::string> names;
    for (const std::string& key : guess.lostKeys) {
        names.push_back(keyInfo(key) ? key : quotedKey(key));
    }
    const bool one = names.size() == 1;
    return listed(names) +
           (one ? " on the next line was lost: " : " on the next lines were lost: ") +
           guess.lostMeans;
}

} // namespace

// Makes one line for the user. A volume of 80 that swallowed the chime line starts with volume:
// "80 "chime": "off"" was read as 80. and goes on to say what was lost and what is used in its
// place.
std::string describeGuess(const SettingsGuess& guess) {
    std::string line(1, '"');
    if (!guess.known) {
        line.append(oneLine(guess.key));
        line.append("\" is not a setting Quillomat knows (a misspelt name?), so it was ignored.");
        return line;
    }
    // Replaces the opening quote set above, which only an unknown key needs.
    line.assign(guess.key);
    line.append(": \"");
    line.append(oneLine(guess.text));
    line.append("\" was read as ");
    line.append(oneLine(guess.readAs));
    line.append(".");
    // The value ran on, but no key could be picked out of it, for instance when the next line has
    // no quoted name before a colon.
    if (guess.swallowed && guess.lostKeys.empty()) {
        line.append(" A comma is probably missing after it, and the setting on the next line was "
                    "lost.");
    } else if (guess.swallowed) {
        line.append(" A comma is probably missing after it, and " + lostClause(guess) + ".");
    }
    return line;
}

// The short form: the key alone, or with the lost settings in brackets after it.
std::string describeGuessedKey(const SettingsGuess& guess) {
    if (guess.lostKeys.empty()) {
        return guess.key;
    }
    return guess.key + " (" + lostClause(guess) + ")";
}

// Returns false for text that cannot be decoded or parsed, and up to that point neither the record
// nor guesses has been changed. After a successful parse the fields are replaced, absent keys
// taking the defaults given here.
bool Settings::loadFromText(const std::string& raw, std::vector<SettingsGuess>* guesses) {
    std::string decoded;
    if (!textAsUtf8(raw, decoded)) {
        return false;
    }
    // Editors on Windows may start the file with a UTF-8 byte-order mark.
    const std::string text = decoded.rfind("\xEF\xBB\xBF", 0) == 0 ? decoded.substr(3) : decoded;
    Members members;
    std::set<std::string> rawKeys;
    if (!parseSettingsJson(text, members, &rawKeys)) {
        return false;
    }
    if (guesses) {
        guesses->clear();
        // Done on the parsed texts, before they are reduced to numbers and switches.
        noteGuesses(members, rawKeys, *guesses);
    }
    // An absent rom_folder keeps what the record already held, and so does an absent
    // offset_seconds, unless the clock follows the PC.
    if (const auto found = members.find("rom_folder"); found != members.end()) {
        rom_folder = utf16FromUtf8(found->second);
    }
    follow_pc_clock = readBool(members, "follow_pc_clock", true);
    if (const auto found = members.find("offset_seconds"); found != members.end()) {
        const KeyInfo& info = *keyInfo("offset_seconds");
        offset_seconds = atoiValue(found->second, info.low, info.high);
    }
    // Integers are held to the ranges of the key table.
    const auto integer = [&members](const char* key, int32_t fallback) {
        const KeyInfo& info = *keyInfo(key);
        return readInt(members, key, fallback, static_cast<int32_t>(info.low),
                       static_cast<int32_t>(info.high));
    };
    alarm1_hour = integer("alarm1_hour", 0);
    alarm1_minute = integer("alarm1_minute", 0);
    alarm1_on = readBool(members, "alarm1_on", false);
    alarm2_hour = integer("alarm2_hour", 0);
    alarm2_minute = integer("alarm2_minute", 0);
    alarm2_on = readBool(members, "alarm2_on", false);
    chime = readInterval(members, "chime");
    announce = readInterval(members, "announce");
    volume = integer("volume", 80);
    clock_volume_slider = integer("clock_volume_slider", 100);
    amplifier_hiss = readBool(members, "amplifier_hiss", false);
    make_up_volume = readBool(members, "make_up_volume", true);
    power_up_garbage = readBool(members, "power_up_garbage", true);
    start_in_system_tray = readBool(members, "start_in_system_tray", false);
    backup_battery = readBattery(members);
    speech_clock_khz = integer("speech_clock_khz", kNormalSpeechClockKhz);
    short_pitch = readBool(members, "short_pitch", false);
    speak_slow = readBool(members, "speak_slow", false);
    energy_offset = integer("energy_offset", 0);
    global_hotkeys = readSwitchOn(members, "global_hotkeys");
    wake_for_alarms = readSwitchOn(members, "wake_for_alarms");
    large_display_x = integer("large_display_x", 0);
    large_display_y = integer("large_display_y", 0);
    large_display_width = integer("large_display_width", 0);
    large_display_height = integer("large_display_height", 0);
    start_menu_shortcut = readBool(members, "start_menu_shortcut", false);
    // An offset has no meaning while the clock follows the PC. This comes after both keys are
    // read, so their order in the file does not matter.
    if (follow_pc_clock) {
        offset_seconds = 0;
    }
    if (guesses) {
        // Last of all, because whatItIs describes the fields set above, the offset included.
        for (SettingsGuess& guess : *guesses) {
            if (guess.swallowed) {
                noteLost(*this, members, guess);
            }
        }
    }
    return true;
}

// Writes each member in a fixed order, numbers and switches bare and words in quotes, in the form
// loadFromText reads without a note as long as the integers are within their ranges.
std::string Settings::toText() const {
    auto boolText = [](bool value) { return value ? "true" : "false"; };
    auto battery = [](int32_t value) {
        // A number other than 1 or 2 is written as good, so the index stays inside the word list.
        return value == 1 ? kBatteryWords[1] : value == 2 ? kBatteryWords[2] : kBatteryWords[0];
    };
    std::string text = "{\n";
    auto member = [&text](const char* key, const std::string& value, bool last = false) {
        text += "  \"";
        text += key;
        text += "\": ";
        text += value;
        text += last ? "\n" : ",\n";
    };
    auto quoted = [](const std::string& value) { return "\"" + value + "\""; };
    // A folder's backslashes must be doubled, since the reader takes a single one as the start of
    // an escape: C:\ROM is written as C:\\ROM.
    member("rom_folder", quoted(escaped(utf8FromUtf16(rom_folder))));
    member("follow_pc_clock", boolText(follow_pc_clock));
    member("offset_seconds", std::to_string(offset_seconds));
    member("alarm1_hour", std::to_string(alarm1_hour));
    member("alarm1_minute", std::to_string(alarm1_minute));
    member("alarm1_on", boolText(alarm1_on));
    member("alarm2_hour", std::to_string(alarm2_hour));
    member("alarm2_minute", std::to_string(alarm2_minute));
    member("alarm2_on", boolText(alarm2_on));
    member("chime", quoted(kIntervalWords[chime & 3]));
    member("announce", quoted(kIntervalWords[announce & 3]));
    member("volume", std::to_string(volume));
    member("clock_volume_slider", std::to_string(clock_volume_slider));
    member("amplifier_hiss", boolText(amplifier_hiss));
    member("make_up_volume", boolText(make_up_volume));
    member("power_up_garbage", boolText(power_up_garbage));
    member("start_in_system_tray", boolText(start_in_system_tray));
    member("backup_battery", quoted(battery(backup_battery)));
    member("short_pitch", boolText(short_pitch));
    member("speak_slow", boolText(speak_slow));
    member("energy_offset", std::to_string(energy_offset));
    member("speech_clock_khz", std::to_string(speech_clock_khz));
    member("global_hotkeys", boolText(global_hotkeys));
    member("wake_for_alarms", boolText(wake_for_alarms));
    member("large_display_x", std::to_string(large_display_x));
    member("large_display_y", std::to_string(large_display_y));
    member("large_display_width", std::to_string(large_display_width));
    member("large_display_height", std::to_string(large_display_height));
    // The last member goes without a comma. A member added after it has to take over the true, or
    // this value would swallow it on the next load.
    member("start_menu_shortcut", boolText(start_menu_shortcut), true);
    text += "}\n";
    return text;
}

// Tells apart why a file gave no settings. The record changes only when the result is Loaded.
SettingsFile Settings::loadFile(const std::u16string& path, std::vector<SettingsGuess>* guesses) {
    std::string text;
    switch (readSmallFile(path, kMaxSettingsBytes, text)) {
    case SmallFileRead::Ok:
        return loadFromText(text, guesses) ? SettingsFile::Loaded : SettingsFile::NotSettings;
    case SmallFileRead::Missing:
        return SettingsFile::Missing;
    case SmallFileRead::Unreadable:
        return SettingsFile::Unreadable;
    case SmallFileRead::TooLarge:
        return SettingsFile::TooLarge;
    }
    return SettingsFile::Unreadable;
}

bool Settings::loadFromFiles(const std::u16string& path, const std::u16string& fallback) {
    const SettingsFile primary = loadFile(path);
    // Only a missing file sends the search to the fallback. One that is there but unreadable, too
    // large or malformed gives false, so that older settings from the other folder do not quietly
    // take its place.
    if (primary == SettingsFile::Missing) {
        return loadFile(fallback) == SettingsFile::Loaded;
    }
    return primary == SettingsFile::Loaded;
}

bool Settings::saveTo(const std::u16string& path) const {
    // The new text is on the disk before it replaces the old file, so that
    // a power cut leaves one or the other whole.
    const std::u16string temporary = path + u".tmp";
    // The move is tried only after a complete write. The temporary file lies beside the target
    // because replaceFile works in one step only within a folder.
    if (writeFileDurably(temporary, toText()) && replaceFile(temporary, path)) {
        return true;
    }
    removeFileIfAny(temporary); // nothing half-done is left beside the file
    return false;
}

// The settings file lies beside the executable, whatever the current folder is.
std::u16string settingsFilePath() {
    return exeFolder() + kPathSeparator + u"settings.json";
}

std::u16string settingsFallbackPath() {
    std::u16string roaming;
    if (!roamingAppDataFolder(roaming)) {
        roaming.assign(1, u'.'); // the current folder
    }
    return roaming + kPathSeparator + u"Quillomat" + kPathSeparator + u"settings.json";
}

// Settings found only in the fallback folder are read from there, but save writes beside the
// executable; once that file exists, the fallback is no longer consulted.
bool Settings::load() {
    return loadFromFiles(settingsFilePath(), settingsFallbackPath());
}

bool Settings::save() const {
    return saveTo(settingsFilePath());
}
