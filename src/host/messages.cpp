/*
 * Builds the English text the host tells the user: dialog texts in paragraphs, one-line statuses,
 * and the sentences the clock report joins with spaces. Nothing here keeps state; what varies
 * comes in as arguments, and the caller decides which sentence applies. Some functions rely on the
 * exact wording of others: toldAway searches a finished status for its key hint, and ownTimeOffset
 * cuts the front off inDuration's answer. Such wordings have to be changed together.
 */
#include "host/messages.h"

#include "clock/alarm_monitor.h"
#include "clock/time_jump.h"
#include "clock/time_sync.h"

namespace Messages {

namespace {

// std::to_string gives only ASCII digits and a minus sign, so each char widens to the same UTF-16
// unit.
std::u16string decimal(int value) {
    std::u16string text;
    for (char digit : std::to_string(value)) {
        text += static_cast<char16_t>(digit);
    }
    return text;
}

// "3 seconds": a delay of the host's, as its messages say it.
std::u16string wholeSeconds(int ms) {
    // 3000 gives "3 seconds" and exactly 1000 gives "1 second"; the division drops any part of a
    // second.
    return decimal(ms / 1000) + (ms == 1000 ? u" second" : u" seconds");
}

// "Alarm 1", "Alarm 2", or both as "Alarms 1 and 2".
std::u16string alarmsSubject(int alarms, const char16_t* both) {
    // alarms is a set of bits: 1 for alarm 1, 2 for alarm 2, 3 for both. The caller words the case
    // of both, as its sentence needs.
    return alarms == 3 ? std::u16string(both) : alarmText(alarms);
}

} // namespace

const char16_t* const kTalkingWarning =
    u"The clock is talking, so it ignores buttons. Try again when it stops.";
// soundSilent returns this too, so it has to read well both as news and as a standing fact in the
// clock report.
const char16_t* const kSoundLost = u"No sound device: Quillomat cannot be heard. It keeps trying.";
const char16_t* const kSoundBack = u"The sound device is back: Quillomat can be heard again.";
// The clock report repeats this for as long as the engine's audioFailed is set.
const char16_t* const kClockStopped =
    u"The clock has stopped: Quillomat ran out of memory. Its alarms will not ring until "
    u"Quillomat is closed and started again.";

// ------------------------------------------------------------- settings file

std::u16string settingsUnopenable(const std::u16string& file) {
    // The promise that nothing will be saved holds because loadSettings clears settingsPath
    // straight after building this.
    return u"Quillomat could not open its settings file:\n\n" + file +
           u"\n\nAnother program may have it open, or you may not have permission to read it. "
           u"Quillomat started with the default settings and leaves the file as it is: the "
           u"alarms in it are not set, and no settings will be saved until Quillomat is started "
           u"again and can open the file.";
}

// The status form of the message above: one line, without the path or blank lines.
std::u16string settingsUnopenableStatus() {
    return u"Settings could not be opened. Started with default settings: the alarms in the "
           u"settings file are not set, and nothing will be saved.";
}

// A whole sentence, because it stands as a paragraph of its own in settingsKeptAside and
// settingsLeftAlone.
std::u16string settingsTooLarge() {
    return u"The file is larger than a settings file can be.";
}

// loadSettings gives this reason for each failure that is not a missing, unopenable or too large
// file.
std::u16string settingsNotValid() {
    return u"Its text is not valid settings: it may have a typing mistake or be cut short.";
}

std::u16string settingsKeptAside(const std::u16string& why, const std::u16string& kept) {
    // kept is the full path of the moved file. Putting it back has to wait until the program is
    // closed, since a running one still saves to settings.json.
    return u"Quillomat could not read its settings file, so it started with the default "
           u"settings.\n\n" +
           why + u"\n\nThe old file is kept as:\n\n" + kept +
           u"\n\nThe alarms in it are not set. Set them again, or correct the old file and put "
           u"it back as settings.json while Quillomat is closed.";
}

std::u16string settingsKeptAsideStatus(const std::u16string& keptName) {
    // Takes the bare file name, where the dialog takes the full path, to keep the status short.
    return u"Settings could not be read and were kept as " + keptName +
           u". Started with default settings: the alarms in the old file are not set.";
}

std::u16string settingsLeftAlone(const std::u16string& why, const std::u16string& file) {
    // Used when the file could not be moved: the path shown is the original one, and saving is off
    // for the rest of the run.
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
    // keptOrFile has two meanings: the path of the copy when copied is true, otherwise the path of
    // the original file, which stays the only one.
    const std::u16string where =
        copied ? u"The file as it was is kept as:\n\n" + keptOrFile +
                     u"\n\nQuillomat now saves the settings it is using. Check them in the main "
                     u"window, or correct the kept file and put it back as settings.json while "
                     u"Quillomat is closed."
               : u"The file could not be copied aside, so Quillomat leaves it as it is and "
                 u"saves no settings this time:\n\n" +
                     keptOrFile;
    // Each of the lines already ends in a line break, so the single break after them leaves a
    // blank line before the next paragraph.
    return u"Quillomat had to guess some values in its settings file:\n\n" + lines + u"\n" + where;
}

std::u16string guessedSettingsStatus(const std::u16string& keys, bool copied,
                                     const std::u16string& keptName) {
    // keptName is read only when copied is true; tellGuessedSettings passes whatever name it has
    // in the other case.
    return u"Some settings were guessed: " + keys + u". " +
           (copied ? u"The file as it was is kept as " + keptName + u"."
                   : std::u16string(u"Nothing will be saved this time."));
}

std::u16string settingsFileReadOnly(const std::u16string& path) {
    // Chosen after a save has failed and the file itself proves to be read-only.
    return u"Quillomat keeps its settings in this file, but the file is read-only:\n\n" + path +
           u"\n\nSettings won't be saved. To save them, clear the file's Read-only attribute in "
           u"its Properties.";
}

std::u16string settingsFolderUnwritable(const std::u16string& path) {
    // The answer for a failed save when the file is not read-only.
    return u"Quillomat keeps its settings in settings.json next to Quillomat.exe, but it can't "
           u"write to that folder:\n\n" +
           path +
           u"\n\nSettings won't be saved. Move Quillomat to a folder you can write to, such as "
           u"one in your Documents.";
}

// ------------------------------------------------------------------ dump files

std::u16string romFilesMissingHeading() {
    // Ends with a blank line, so missingRomsMessage can add its "folder: reason" lines directly.
    return u"Quillomat could not load the VoxClock 3 ROM files.\n\n";
}

std::u16string romFilesMissingClosing(const std::u16string& fileList) {
    // The folder lines before this end in a line break, so the leading break makes a blank line.
    // The text names the OK and Cancel buttons, so the dialog that shows it must have both.
    return u"\nThe files " + fileList +
           u" are needed. Choose OK to pick the folder that contains them, or Cancel to quit.";
}

std::u16string speechClockOutOfRange(int lowKhz, int highKhz, int keptKhz) {
    // keptKhz is the value still in force, not the one that was refused.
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
    // An empty next leaves first without a trailing space. An empty first is not looked for and
    // would leave a space in front.
    return next.empty() ? first : first + u" " + next;
}

// ---------------------------------------------------------------------- running

std::u16string clockChangedWithItsButtons() {
    return u"Clock changed with its own buttons. It keeps that time from now on.";
}

std::u16string ringsWithoutSoundDevice() {
    // Starts with a space because it is added to the end of another status; "it" is the alarm
    // named there.
    return u" There is no sound device, so it cannot be heard.";
}

std::u16string alarmsWillRingSilently(int alarms, Silence why) {
    // The verb changes with the number, so this does not use alarmsSubject. With alarms 3 and
    // PcVolumeZero the result is "Alarms 1 and 2 are on, but the volume is 0: they will ring
    // silently."
    const std::u16string subject =
        alarms == 3 ? u"Alarms 1 and 2 are on" : alarmText(alarms) + u" is on";
    // The last choice takes whatever is left, so a new Silence value would be told as the slider
    // until it gets a case here.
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
    // "will not ring" suits one alarm and two alike, so only the subject depends on alarms.
    return alarmsSubject(alarms, u"Alarm 1 and alarm 2") +
           u" will not ring while Quillomat is closed. Close anyway?";
}

std::u16string ringsAgainAfterWipe(int alarm, RingCut cutBy) {
    // Any cause other than Reset is told as a power failure.
    return alarmText(alarm) + u" rings again: the " +
           (cutBy == RingCut::Reset ? u"reset" : u"power failure") + u" had stopped it.";
}

// fromMs and toMs matter only when asleep is false: they are the two ends of the clock's jump.
// beganMs is used in both cases.
std::u16string gaveUpWhileAway(int alarm, int64_t beganMs, bool asleep, int64_t fromMs,
                               int64_t toMs) {
    const std::u16string rang = alarmText(alarm) + u" rang at " + clockTimeOfDay(beganMs);
    // The time of giving up is worked out from the start of the ring and the limit, not from when
    // the host noticed, which may be hours later after a sleep.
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
    // The same delay is told in two ways: without a battery it is the wait until power returns,
    // with one it is how long the clock runs on the battery.
    const std::u16string seconds = wholeSeconds(backInMs);
    return noBattery ? u"Power failure, and there's no backup battery. Power comes back in " +
                           seconds + u"."
                     : u"Power failure. Running on the backup battery for " + seconds + u".";
}

std::u16string mainsBackTimePutBack() {
    // For the case where time and settings are already restored; mainsBackPutBackLater is for when
    // that is left to the user.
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
    // otherTarget is what was started before and is replaced by this folder.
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
    // target is the old place and here the new one, each in its own paragraph so that long paths
    // stand clear of the question.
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
    // Also a sentence of the clock report, which looks at this refusal before it looks at the
    // power plan.
    return u"Windows does not let Quillomat wake this computer: an alarm rings only while the "
           u"computer is awake.";
}

std::u16string hotkeyTypes(const std::u16string& key, const std::u16string& typed,
                           const std::u16string& action) {
    // On many Windows keyboard layouts Ctrl+Alt acts as AltGr, so a hotkey's combination can also
    // type a character; typed is that character.
    return key + u" types " + typed + u" with this keyboard layout: " + action +
           u" has no global hotkey.";
}

std::u16string hotkeyTaken(const std::u16string& key, const std::u16string& action) {
    return key + u" is taken by another program: " + action + u" has no global hotkey.";
}

// ------------------------------------------------------ alarms, told anywhere

std::u16string ringsAgain(int hour, int minute, bool tomorrow) {
    // The first literal is made a string because + cannot join two bare literals.
    return std::u16string(u"It rings again ") + (tomorrow ? u"tomorrow" : u"today") + u" at " +
           formatClockTime(hour, minute) + u".";
}

// Rewrites a status for a user who is in another program, where the window's own keys do not work.
// The hint about those keys is swapped for the global hotkeys or, without them, for the tray menu.
std::u16string toldAway(const std::u16string& status, AwayKeys keys) {
    const bool hotkeys = keys == AwayKeys::Hotkeys;
    // Each windowKeys text must match the hint in the status character for character, leading
    // space included. The first is the shared kRingingKeys; the second repeats the end of
    // snoozedFor, so a change there has to be made here too.
    const struct {
        const char16_t* windowKeys;
        const char16_t* away;
    } kTails[] = {
        {kRingingKeys,
         hotkeys ? u" Ctrl+Alt+Shift+O stops it, Ctrl+Alt+Shift+D snoozes."
                 : u" To stop it or snooze, choose Stop Alarm or Snooze in the Quillomat tray "
                   u"icon's menu."},
        {u" Alt+O cancels it.",
         hotkeys ? u" Ctrl+Alt+Shift+O cancels it."
                 : u" To cancel it, choose Stop Alarm in the Quillomat tray icon's menu."},
    };
    // The first hint found is replaced once and the search ends; text before and after it is kept.
    // With Hotkeys, "... in about 5 minutes. Alt+O cancels it." becomes "... in about 5 minutes.
    // Ctrl+Alt+Shift+O cancels it."
    for (const auto& tail : kTails) {
        const std::u16string windowKeys = tail.windowKeys;
        const std::size_t at = status.find(windowKeys);
        if (at != std::u16string::npos) {
            return status.substr(0, at) + tail.away + status.substr(at + windowKeys.size());
        }
    }
    // A status without a key hint is right anywhere and goes back unchanged.
    return status;
}

// Shortens text at the end of a sentence and says where the rest is. The result is at most limit
// long, counted in UTF-16 units as size() does, not in visible characters.
std::u16string fittedToBalloon(const std::u16string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    const std::u16string rest = u" More in Quillomat's status field.";
    // Sizes are unsigned, so subtracting from a smaller limit would wrap to a huge number. With
    // room 0 the loop finds nothing and the plain cut below is used.
    const std::size_t room = limit > rest.size() ? limit - rest.size() : 0;
    // The last sentence end (". ") within the room.
    std::size_t cut = std::u16string::npos;
    // Keeps the last sentence end that fits. The pointer text is 34 units, so a limit of 100
    // leaves room for 66: a full stop at index 65 still fits, one at 66 does not.
    for (std::size_t at = text.find(u". "); at != std::u16string::npos && at + 1 <= room;
         at = text.find(u". ", at + 1)) {
        // Counts the full stop but not the space after it, as the pointer text brings its own.
        cut = at + 1;
    }
    if (cut == std::u16string::npos) {
        // Not even one sentence fits, so the text is cut at the limit and the pointer is left out.
        return text.substr(0, limit);
    }
    return text.substr(0, cut) + rest;
}

std::u16string timeNotSet() {
    // The clock report says this only while the mains are on.
    return u"The clock's time is not set: its display blinks until you set it.";
}

std::u16string snoozedFor(int alarm, int minutesLeft) {
    // clockReport rounds the time left to the nearest minute and passes at least 1, so it does not
    // say "0 minutes". The closing hint is the one toldAway looks for.
    return alarmText(alarm) + u" snoozed: it rings again in about " + decimal(minutesLeft) +
           (minutesLeft == 1 ? u" minute." : u" minutes.") + u" Alt+O cancels it.";
}

std::u16string globalHotkeysOn() {
    // The modifiers are spelled out once, for T; the other letters are pressed with the same ones.
    return u"Global hotkeys on. From any program, Ctrl+Alt+Shift+T speaks the time, D the date "
           u"or snooze, O stops the alarm, R gives the clock report and Q shows Quillomat.";
}

std::u16string globalHotkeysOff() {
    return u"Global hotkeys off.";
}

std::u16string startsInTray() {
    return u"Quillomat starts in the system tray.";
}

std::u16string startsWithWindowShowing() {
    return u"Quillomat starts with its window showing.";
}

std::u16string largeDisplayTitle(const std::u16string& displayText) {
    // A dark display leaves the plain name, without a dash in front.
    return displayText.empty() ? std::u16string(u"Quillomat large display")
                               : displayText + u" - Quillomat large display";
}

std::u16string inStartMenu() {
    return u"Quillomat is in the Start menu.";
}

std::u16string startMenuShortcutNotMade() {
    return u"Quillomat could not put its shortcut in the Start menu.";
}

std::u16string noLongerInStartMenu() {
    return u"Quillomat is no longer in the Start menu.";
}

std::u16string startMenuShortcutNotRemoved() {
    return u"Quillomat could not remove its shortcut from the Start menu.";
}

// --------------------------------------------------------------- clock report

std::u16string displayShows(const std::u16string& displayText) {
    // Empty text is told as a dark display rather than as showing nothing.
    return displayText.empty() ? std::u16string(u"The display is dark.")
                               : u"The display shows " + displayText + u".";
}

std::u16string noAlarmOn() {
    return u"No alarm is on.";
}

// Says a length of time as "in 2 hours 5 minutes". ownTimeOffset takes this text apart by
// position, so it must go on starting with "in ".
std::u16string inDuration(int64_t ms) {
    // 89999 ms still counts as 1 minute and 90000 as 2.
    const int64_t minutes = (ms + 30000) / 60000; // to the nearest minute
    // Anything under 30 seconds rounds to 0 and lands here, as does a time already past.
    if (minutes < 1) {
        return u"in less than a minute";
    }
    // Split after rounding, so there are never 60 minutes left over: 3599000 ms rounds to 60
    // minutes and reads "in 1 hour".
    const int hours = static_cast<int>(minutes / 60);
    const int rest = static_cast<int>(minutes % 60);
    std::u16string text = u"in";
    // Puts the space before each part, so a part that is 0 can be skipped without a trace. At
    // least one is added, since minutes is 1 or more here.
    const auto add = [&text](int count, const char16_t* one, const char16_t* many) {
        text += u' ';
        text += decimal(count);
        text += count == 1 ? one : many;
    };
    if (hours > 0) {
        add(hours, u" hour", u" hours");
    }
    if (rest > 0) {
        add(rest, u" minute", u" minutes");
    }
    return text;
}

std::u16string nextAlarm(int alarm, int hour, int minute, bool tomorrow, int64_t inMs) {
    // hour and minute are the alarm's setting, while inMs is the time left until it: 27000000 ms
    // reads "in 7 hours 30 minutes".
    return u"Next alarm: alarm " + decimal(alarm) + u", " + (tomorrow ? u"tomorrow" : u"today") +
           u" at " + formatClockTime(hour, minute) + u", " + inDuration(inMs) + u".";
}

std::u16string computerWillWake() {
    // "it" is the alarm in the sentence before, so this has to follow nextAlarm, as it does in
    // reportTheAlarms.
    return u"The computer will be woken for it.";
}

std::u16string computerNotWokenForAlarms() {
    return u"Wake the computer for alarms is off: an alarm rings only while the computer is "
           u"awake.";
}

std::u16string wakeTimersNotAllowed(bool onMains, bool onBattery) {
    // Each flag means that wake timers are not allowed there. At least one must be true: with both
    // false the text would still say "on battery".
    const char16_t* where = onMains && onBattery ? u"on mains power or on battery"
                            : onMains            ? u"on mains power"
                                                 : u"on battery";
    return std::u16string(u"Windows' power plan does not allow wake timers ") + where +
           u": there, the computer will not wake for an alarm.";
}

std::u16string wakeTimersUnknown() {
    // For a power plan that could not be read. The clock report comes to this only when neither
    // power source is known to be refused.
    return u"Whether Windows' power plan allows wake timers could not be read: the computer may "
           u"not wake for an alarm.";
}

std::u16string soundOn(int volumePercent) {
    return u"Sound on, volume " + decimal(volumePercent) + u" percent.";
}

std::u16string soundSilent(Silence why) {
    // The arms are made strings so that they share one type. Unlike alarmsWillRingSilently, these
    // say that nothing can be heard, whether or not an alarm is on.
    return why == Silence::NoSoundDevice ? std::u16string(kSoundLost)
           : why == Silence::PcVolumeZero
               ? std::u16string(u"The volume is 0: Quillomat cannot be heard.")
               : std::u16string(u"The clock's volume slider is 0: Quillomat cannot be heard.");
}

std::u16string chimeAndAnnounce(int chime, int announce) {
    static const char16_t* const kIntervals[4] = {u"off", u"every 15 minutes", u"every 30 minutes",
                                                  u"every hour"};
    // Keeping the low two bits holds the index inside the four entries whatever the setting is: 5
    // would read as entry 1, "every 15 minutes".
    return std::u16string(u"Chime ") + kIntervals[chime & 3] + u", announce " +
           kIntervals[announce & 3] + u".";
}

// A positive offset means that the clock is ahead of the PC. The sign decides only the last words;
// the amount is worked out without it.
std::u16string ownTimeOffset(int64_t offsetSeconds) {
    const int64_t away = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    // Under a minute neither an amount nor a direction is given, which also covers an offset of 0.
    if (away < 60) {
        return u"The clock keeps its own time, within a minute of the PC's.";
    }
    // away is at least 60 here, so inDuration gives a count and not "in less than a minute";
    // cutting three characters leaves, say, "5 minutes".
    std::u16string amount = inDuration(away * 1000).substr(3); // without "in "
    // From a day up, the days are counted here and only the rest goes to inDuration. 90000 seconds
    // is 1 day and 3600 seconds over, which gives "1 day 1 hour".
    if (away >= 24 * 3600) {
        const int64_t days = away / (24 * 3600);
        amount = decimal(static_cast<int>(days)) + (days == 1 ? u" day" : u" days");
        const std::u16string rest = inDuration((away % (24 * 3600)) * 1000);
        // A rest that rounds to no minutes is left out. Otherwise only "in" is cut, and the space
        // after it parts the days from the hours.
        if (rest != u"in less than a minute") {
            amount += rest.substr(2);
        }
    }
    return u"The clock keeps its own time, " + amount +
           (offsetSeconds > 0 ? u" ahead of the PC." : u" behind the PC.");
}

std::u16string mainsOffOnBattery() {
    return u"Power failure: the clock runs on its backup battery.";
}

std::u16string mainsOffNoBattery() {
    // Chosen when backup_battery is 2; any other value is told as running on the battery.
    return u"Power failure, and there's no backup battery: the clock forgets its time and "
           u"alarms until they are put back.";
}

std::u16string batteryState(int battery) {
    // 0 is good, 1 is low and anything else means no battery. While the mains are off the clock
    // report says this only for a low one, as the sentence about the power failure covers the
    // others.
    return battery == 0   ? u"Backup battery good."
           : battery == 1 ? u"The backup battery is low."
                          : u"There's no backup battery: a power failure wipes the clock's time "
                            u"and alarms.";
}

std::u16string globalHotkeysWork() {
    // The report's short form of globalHotkeysOn, said only when no hotkey is listed as not had.
    return u"Global hotkeys on.";
}

std::u16string notStartingWithWindows() {
    // The report says neither this nor startsWithWindows when the fact is negative.
    return u"Quillomat does not start with Windows.";
}

} // namespace Messages
