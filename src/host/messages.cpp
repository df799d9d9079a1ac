#include "host/messages.h"

#include "clock/alarm_monitor.h"
#include "clock/time_jump.h"
#include "clock/time_sync.h"

namespace Messages {

namespace {

std::u16string decimal(int value) {
    std::u16string text;
    for (char digit : std::to_string(value)) {
        text += static_cast<char16_t>(digit);
    }
    return text;
}

// "3 seconds": a delay of the host's, as its messages say it.
std::u16string wholeSeconds(int ms) {
    return decimal(ms / 1000) + (ms == 1000 ? u" second" : u" seconds");
}

// "Alarm 1", "Alarm 2", or both as "Alarms 1 and 2".
std::u16string alarmsSubject(int alarms, const char16_t* both) {
    return alarms == 3 ? std::u16string(both) : alarmText(alarms);
}

} // namespace

const char16_t* const kTalkingWarning =
    u"The clock is talking, so it ignores buttons. Try again when it stops.";
const char16_t* const kSoundLost = u"No sound device: Quillomat cannot be heard. It keeps trying.";
const char16_t* const kSoundBack = u"The sound device is back: Quillomat can be heard again.";
const char16_t* const kClockStopped =
    u"The clock has stopped: Quillomat ran out of memory. Its alarms will not ring until "
    u"Quillomat is closed and started again.";

// ------------------------------------------------------------- settings file

std::u16string settingsUnopenable(const std::u16string& file) {
    return u"Quillomat could not open its settings file:\n\n" + file +
           u"\n\nAnother program may have it open, or you may not have permission to read it. "
           u"Quillomat started with the default settings and leaves the file as it is: the "
           u"alarms in it are not set, and no settings will be saved until Quillomat is started "
           u"again and can open the file.";
}

std::u16string settingsUnopenableStatus() {
    return u"Settings could not be opened. Started with default settings: the alarms in the "
           u"settings file are not set, and nothing will be saved.";
}

std::u16string settingsTooLarge() {
    return u"The file is larger than a settings file can be.";
}

std::u16string settingsNotValid() {
    return u"Its text is not valid settings: it may have a typing mistake or be cut short.";
}

std::u16string settingsKeptAside(const std::u16string& why, const std::u16string& kept) {
    return u"Quillomat could not read its settings file, so it started with the default "
           u"settings.\n\n" +
           why + u"\n\nThe old file is kept as:\n\n" + kept +
           u"\n\nThe alarms in it are not set. Set them again, or correct the old file and put "
           u"it back as settings.json while Quillomat is closed.";
}

std::u16string settingsKeptAsideStatus(const std::u16string& keptName) {
    return u"Settings could not be read and were kept as " + keptName +
           u". Started with default settings: the alarms in the old file are not set.";
}

std::u16string settingsLeftAlone(const std::u16string& why, const std::u16string& file) {
    return u"Quillomat could not read its settings file, so it started with the default "
           u"settings.\n\n" +
           why + u"\n\nThe file is left as it is:\n\n" + file +
           u"\n\nThe alarms in it are not set, and no settings will be saved until Quillomat "
           u"is started again with a settings file it can read.";
}

std::u16string settingsLeftAloneStatus() {
    return u"Settings could not be read. Started with default settings: the alarms in the "
           u"settings file are not set, and nothing will be saved.";
}

std::u16string guessedSettings(const std::u16string& lines, bool copied,
                               const std::u16string& keptOrFile) {
    const std::u16string where =
        copied ? u"The file as it was is kept as:\n\n" + keptOrFile +
                     u"\n\nQuillomat now saves the settings it is using. Check them in the main "
                     u"window, or correct the kept file and put it back as settings.json while "
                     u"Quillomat is closed."
               : u"The file could not be copied aside, so Quillomat leaves it as it is and "
                 u"saves no settings this time:\n\n" +
                     keptOrFile;
    return u"Quillomat had to guess some values in its settings file:\n\n" + lines + u"\n" + where;
}

std::u16string guessedSettingsStatus(const std::u16string& keys, bool copied,
                                     const std::u16string& keptName) {
    return u"Some settings were guessed: " + keys + u". " +
           (copied ? u"The file as it was is kept as " + keptName + u"."
                   : std::u16string(u"Nothing will be saved this time."));
}

std::u16string settingsFileReadOnly(const std::u16string& path) {
    return u"Quillomat keeps its settings in this file, but the file is read-only:\n\n" + path +
           u"\n\nSettings won't be saved. To save them, clear the file's Read-only attribute in "
           u"its Properties.";
}

std::u16string settingsFolderUnwritable(const std::u16string& path) {
    return u"Quillomat keeps its settings in settings.json next to Quillomat.exe, but it can't "
           u"write to that folder:\n\n" +
           path +
           u"\n\nSettings won't be saved. Move Quillomat to a folder you can write to, such as "
           u"one in your Documents.";
}

// ------------------------------------------------------------------ dump files

std::u16string romFilesMissingHeading() {
    return u"Quillomat could not load the VoxClock 3 ROM files.\n\n";
}

std::u16string romFilesMissingClosing(const std::u16string& fileList) {
    return u"\nThe files " + fileList +
           u" are needed. Choose OK to pick the folder that contains them, or Cancel to quit.";
}

std::u16string speechClockOutOfRange(int lowKhz, int highKhz, int keptKhz) {
    return u"The speech chip clock must be between " + decimal(lowKhz) + u" and " +
           decimal(highKhz) + u" kilohertz. It stays at " + decimal(keptKhz) + u".";
}

// -------------------------------------------------------------------- start-up

std::u16string noSoundDeviceAtStart() {
    return u"No sound device could be opened. The clock is running silently.";
}

std::u16string trayUnavailableAtStart() {
    return u"The system tray isn't available, so Quillomat started with its window showing.";
}

std::u16string readyFollowingPcClock() {
    return u"Ready. Following the PC clock.";
}

std::u16string readyOwnTime() {
    return u"Ready. The clock keeps its own time.";
}

std::u16string withSentence(const std::u16string& first, const std::u16string& next) {
    return next.empty() ? first : first + u" " + next;
}

// ---------------------------------------------------------------------- running

std::u16string clockChangedWithItsButtons() {
    return u"Clock changed with its own buttons. It keeps that time from now on.";
}

std::u16string ringsWithoutSoundDevice() {
    return u" There is no sound device, so it cannot be heard.";
}

std::u16string alarmsWillRingSilently(int alarms, Silence why) {
    const std::u16string subject =
        alarms == 3 ? u"Alarms 1 and 2 are on" : alarmText(alarms) + u" is on";
    const char16_t* reason = why == Silence::NoSoundDevice  ? u"there is no sound device"
                             : why == Silence::PcVolumeZero ? u"the volume is 0"
                                                            : u"the clock's volume slider is 0";
    return subject + u", but " + reason + u": " + (alarms == 3 ? u"they" : u"it") +
           u" will ring silently.";
}

std::u16string followingPcClock() {
    return u"Following the PC clock.";
}

std::u16string notFollowingPcClock() {
    return u"Not following the PC clock. The clock keeps its own time from now on.";
}

std::u16string alarmOff(int alarm) {
    return alarmText(alarm) + u" off.";
}

std::u16string alarmOn(int alarm, int hour, int minute) {
    return alarmText(alarm) + u" on, " + formatClockTime(hour, minute) + u".";
}

std::u16string closeWithAlarmsOn(int alarms) {
    return alarmsSubject(alarms, u"Alarm 1 and alarm 2") +
           u" will not ring while Quillomat is closed. Close anyway?";
}

std::u16string ringsAgain(int alarm, RingCut cutBy) {
    return alarmText(alarm) + u" rings again: the " +
           (cutBy == RingCut::Reset ? u"reset" : u"power failure") + u" had stopped it.";
}

std::u16string gaveUpWhileAway(int alarm, int64_t beganMs, bool asleep, int64_t fromMs,
                               int64_t toMs) {
    const std::u16string rang = alarmText(alarm) + u" rang at " + clockTimeOfDay(beganMs);
    const std::u16string gaveUp = u"gave up at " + clockTimeOfDay(beganMs + kLateRingLimitMs);
    if (asleep) {
        return rang + u" while the computer was asleep and " + gaveUp + u".";
    }
    return rang + u" and " + gaveUp + u": the computer's clock moved from " +
           clockTimeOfDay(fromMs) + u" to " + clockTimeOfDay(toMs) + u".";
}

// ---------------------------------------------------------------- experiments

std::u16string timeSyncPaused() {
    return u"Time sync paused while Experiments is open.";
}

std::u16string experimentsClosed() {
    return u"Experiments closed. Time sync is back on and the clock's settings were put back.";
}

std::u16string powerFailure(bool noBattery, int backInMs) {
    const std::u16string seconds = wholeSeconds(backInMs);
    return noBattery ? u"Power failure, and there's no backup battery. Power comes back in " +
                           seconds + u"."
                     : u"Power failure. Running on the backup battery for " + seconds + u".";
}

std::u16string mainsBackTimePutBack() {
    return u"Mains power is back. With no backup battery the clock forgot everything, so its "
           u"time and settings were put back.";
}

std::u16string mainsBackPutBackLater() {
    return u"Mains power is back. With no backup battery the clock forgot everything. Put back "
           u"time and settings, or close Experiments, to restore them.";
}

std::u16string mainsBack() {
    return u"Mains power is back.";
}

std::u16string clockReset(int backInMs) {
    return u"Clock reset, as if plugged in with no battery. Time and settings come back in " +
           wholeSeconds(backInMs) + u".";
}

std::u16string putBackAfterReset() {
    return u"Time and settings put back after the reset.";
}

std::u16string putBack() {
    return u"Time, date, alarms, chime and announce put back. Time sync stays paused until "
           u"Experiments is closed.";
}

// ---------------------------------------------------------------- the windows

std::u16string trayUnavailableMinimized() {
    return u"The system tray isn't available, so the window was minimized to the taskbar "
           u"instead.";
}

std::u16string startsWithWindows() {
    return u"Quillomat starts with Windows.";
}

std::u16string startsWithWindowsInsteadOf(const std::u16string& otherTarget) {
    return u"Quillomat starts with Windows from this folder now, instead of " + otherTarget + u".";
}

std::u16string startupShortcutNotMade() {
    return u"Quillomat could not put its shortcut in the Startup folder, so it does not start "
           u"with Windows.";
}

std::u16string noLongerStartsWithWindows() {
    return u"Quillomat no longer starts with Windows.";
}

std::u16string startupShortcutNotRemoved() {
    return u"Quillomat could not remove its shortcut from the Startup folder, so it still "
           u"starts with Windows.";
}

std::u16string startFromMovedFolder(const std::u16string& target, const std::u16string& here) {
    return u"Quillomat is set to start with Windows from a folder where it no longer is:\n\n" +
           target + u"\n\nStart this Quillomat with Windows instead?\n\n" + here;
}

std::u16string wakesForAlarms() {
    return u"The computer wakes from sleep for an alarm that is on, where Windows allows wake "
           u"timers.";
}

std::u16string noLongerWakesForAlarms() {
    return u"The computer is no longer woken for alarms.";
}

std::u16string wakeTimersRefused() {
    return u"Windows does not let Quillomat wake this computer: an alarm rings only while the "
           u"computer is awake.";
}

std::u16string hotkeyTypes(const std::u16string& key, const std::u16string& typed,
                           const std::u16string& action) {
    return key + u" types " + typed + u" with this keyboard layout: " + action +
           u" has no global hotkey.";
}

std::u16string hotkeyTaken(const std::u16string& key, const std::u16string& action) {
    return key + u" is taken by another program: " + action + u" has no global hotkey.";
}

} // namespace Messages
