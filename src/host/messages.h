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
std::u16string ringsAgainAfterWipe(int alarm, RingCut cutBy);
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

// ------------------------------------------------------ alarms, told anywhere
// "It rings again tomorrow at 7:00 AM.": a stopped or cancelled alarm that
// stays on (tomorrow false: later today, a snooze cancelled before midnight
// for an alarm after it).
std::u16string ringsAgain(int hour, int minute, bool tomorrow);
// The keys a user in another program has: the global hotkeys, or the tray
// icon's menu when they are off or not had.
enum class AwayKeys { Hotkeys, TrayMenu };
// A status as a balloon tells it to a user in another program: the main
// window's Alt keys in it are replaced by the keys that work from there.
std::u16string toldAway(const std::u16string& status, AwayKeys keys);
// A balloon holds at most limit characters: a longer text is cut after its
// last whole sentence that fits, and says where the rest is.
std::u16string fittedToBalloon(const std::u16string& text, std::size_t limit);
// The clock's memory says its time is not confirmed: its display blinks.
std::u16string timeNotSet();
// Alarm 1 or 2 snoozed, ringing again in about that many minutes.
std::u16string snoozedFor(int alarm, int minutesLeft);
// The Global hotkeys and Start in system tray check boxes.
std::u16string globalHotkeysOn();
std::u16string globalHotkeysOff();
std::u16string startsInTray();
std::u16string startsWithWindowShowing();
// The Large display window's title, the display's text first.
std::u16string largeDisplayTitle(const std::u16string& displayText);
// The Start menu shortcut check box.
std::u16string inStartMenu();
std::u16string startMenuShortcutNotMade();
std::u16string noLongerInStartMenu();
std::u16string startMenuShortcutNotRemoved();

// --------------------------------------------------------------- clock report
// "The display shows 7:05 PM, AL1." (empty text: dark).
std::u16string displayShows(const std::u16string& displayText);
std::u16string noAlarmOn();
// "Next alarm: alarm 1, tomorrow at 7:00 AM, in 8 hours 12 minutes."
std::u16string nextAlarm(int alarm, int hour, int minute, bool tomorrow, int64_t inMs);
// "in 8 hours 12 minutes", "in 1 minute", "in less than a minute".
std::u16string inDuration(int64_t ms);
// Waking the computer for the next alarm, as Windows allows it: wakeOn* are
// 1 allowed, 0 not allowed, -1 not known, for the active power plan on
// mains power and on battery.
std::u16string computerWillWake();
std::u16string computerNotWokenForAlarms();
std::u16string wakeTimersNotAllowed(bool onMains, bool onBattery);
std::u16string wakeTimersUnknown();
// The sound as it is heard: the PC volume in percent, or why nothing is.
std::u16string soundOn(int volumePercent);
std::u16string soundSilent(Silence why);
// "Chime off, announce every hour."
std::u16string chimeAndAnnounce(int chime, int announce);
// The clock's own time, seconds ahead of (or behind) the PC's.
std::u16string ownTimeOffset(int64_t offsetSeconds);
// The mains and the backup battery (0 good, 1 low, 2 missing).
std::u16string mainsOffOnBattery();
std::u16string mainsOffNoBattery();
std::u16string batteryState(int battery);
std::u16string globalHotkeysWork();
std::u16string notStartingWithWindows();

} // namespace Messages
