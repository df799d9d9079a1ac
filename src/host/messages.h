// Every sentence the program tells its user, in one place to be read,
// reviewed and, one day, translated: statuses, notices, balloons and the
// texts of message boxes, each a function of the numbers and names it
// says. The alarm monitor's and the time fields' own sentences are made
// beside the decisions they tell, in src/clock. The help text has a file
// of its own.
#pragma once

#include <cstdint>
#include <string>

namespace Messages {

// ------------------------------------------------------------- settings file
// The settings file could not be opened (another program has it open, or
// it may not be read); file is its path.
std::u16string settingsUnopenable(const std::u16string& file);
std::u16string settingsUnopenableStatus();
// Why a settings file could not be read.
std::u16string settingsTooLarge();
std::u16string settingsNotValid();
// A settings file that could not be read, kept as kept (its path), or left
// where it is (file), as the program starts with the defaults.
std::u16string settingsKeptAside(const std::u16string& why, const std::u16string& kept);
std::u16string settingsKeptAsideStatus(const std::u16string& keptName);
std::u16string settingsLeftAlone(const std::u16string& why, const std::u16string& file);
std::u16string settingsLeftAloneStatus();
// Values guessed in a settings file: lines lists them ("- ..." a line),
// keys names them; the file as it was copied aside as kept, or not.
std::u16string guessedSettings(const std::u16string& lines, bool copied,
                               const std::u16string& keptOrFile);
std::u16string guessedSettingsStatus(const std::u16string& keys, bool copied,
                                     const std::u16string& keptName);
// The settings file cannot be written (read-only, or its folder).
std::u16string settingsFileReadOnly(const std::u16string& path);
std::u16string settingsFolderUnwritable(const std::u16string& path);

// ------------------------------------------------------------------ dump files
// The heading and closing of the message listing each folder tried.
std::u16string romFilesMissingHeading();
std::u16string romFilesMissingClosing(const std::u16string& fileList);
// The Experiments window's speech chip clock out of its range.
std::u16string speechClockOutOfRange(int lowKhz, int highKhz, int keptKhz);

// -------------------------------------------------------------------- start-up
std::u16string noSoundDeviceAtStart();
std::u16string trayUnavailableAtStart();
std::u16string readyFollowingPcClock();
std::u16string readyOwnTime();
// A following sentence, joined with a space when there is one.
std::u16string withSentence(const std::u16string& first, const std::u16string& next);

// ---------------------------------------------------------------------- running
std::u16string clockChangedWithItsButtons();
extern const char16_t* const kTalkingWarning;
extern const char16_t* const kSoundLost;
extern const char16_t* const kSoundBack;
extern const char16_t* const kClockStopped;
// Added to an alarm's ringing message when it cannot be heard.
std::u16string ringsWithoutSoundDevice();
// "Alarm 1 is on, but the volume is 0: it will ring silently.": which
// alarms are on (1, 2, or 3 for both) and why nothing is heard.
enum class Silence { NoSoundDevice, PcVolumeZero, SliderZero };
std::u16string alarmsWillRingSilently(int alarms, Silence why);
std::u16string followingPcClock();
std::u16string notFollowingPcClock();
std::u16string alarmOff(int alarm);
std::u16string alarmOn(int alarm, int hour, int minute);
// Before closing with alarms on (1, 2, or 3 for both).
std::u16string closeWithAlarmsOn(int alarms);

// What ended an alarm's ring by wiping the clock's memory.
enum class RingCut { None, PowerFailure, Reset };
// The alarm rings again after the wipe: "Alarm 1 rings again: the power
// failure had stopped it."
std::u16string ringsAgain(int alarm, RingCut cutBy);
// A ring whose hour ended while the clock did not run: "Alarm 1 rang at
// 7:00 AM while the computer was asleep and gave up at 8:00 AM.", or with
// the clock's move named instead of the sleep.
std::u16string gaveUpWhileAway(int alarm, int64_t beganMs, bool asleep, int64_t fromMs,
                               int64_t toMs);

// ---------------------------------------------------------------- experiments
std::u16string timeSyncPaused();
std::u16string experimentsClosed();
std::u16string powerFailure(bool noBattery, int backInMs);
std::u16string mainsBackTimePutBack();
std::u16string mainsBackPutBackLater();
std::u16string mainsBack();
std::u16string clockReset(int backInMs);
std::u16string putBackAfterReset();
std::u16string putBack();

// ---------------------------------------------------------------- the windows
std::u16string trayUnavailableMinimized();
std::u16string startsWithWindows();
std::u16string startsWithWindowsInsteadOf(const std::u16string& otherTarget);
std::u16string startupShortcutNotMade();
std::u16string noLongerStartsWithWindows();
std::u16string startupShortcutNotRemoved();
// The Startup folder's shortcut points at a folder Quillomat left.
std::u16string startFromMovedFolder(const std::u16string& target, const std::u16string& here);
std::u16string wakesForAlarms();
std::u16string noLongerWakesForAlarms();
std::u16string wakeTimersRefused();
// A global hotkey that could not be had: it types a character with this
// keyboard layout, or another program holds it.
std::u16string hotkeyTypes(const std::u16string& key, const std::u16string& typed,
                           const std::u16string& action);
std::u16string hotkeyTaken(const std::u16string& key, const std::u16string& action);

} // namespace Messages
