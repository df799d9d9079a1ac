// The host's files: settings.json (read, kept aside when it cannot be
// taken, saved) and the folders the dump files are looked for in.
#include "host/clock_host.h"

#include "host/messages.h"
#include "host/rom_loader.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace {

// The last part of a path: the name of the file.
std::u16string fileName(const std::u16string& path) {
    // Both separators count, so "C:\clock\settings.json" gives "settings.json". A path without
    // either comes back whole.
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

// settingsPath doubles as the permission to save. Where the user's file stays in place and could
// be lost by writing, the path is cleared, and saveSettings then refuses for the rest of the run.
ClockHost::SettingsLoad ClockHost::loadSettings() {
    SettingsLoad outcome;
    std::vector<SettingsGuess> guesses;
    const SettingsFile primary = settings_.loadFile(settingsPath, &guesses);
    if (primary == SettingsFile::Loaded) {
        outcome.loaded = true;
        if (!guesses.empty()) {
            tellGuessedSettings(guesses, outcome);
        }
        return outcome;
    }
    // The fallback is only read: settingsPath stays as it was, so the next save goes to the main
    // path. No list is passed, so guesses made in the fallback are not told.
    if (primary == SettingsFile::Missing) {
        outcome.loaded = settings_.loadFile(settingsFallbackPath) == SettingsFile::Loaded;
        return outcome;
    }
    // Starts from the defaults, whatever the failed load left behind.
    settings_ = Settings{};
    if (primary == SettingsFile::Unreadable) {
        // Locked by another program, or not ours to read: it may well hold
        // good settings, so it is neither moved nor written over.
        outcome.problemMessage = Messages::settingsUnopenable(settingsPath);
        outcome.problemStatus = Messages::settingsUnopenableStatus();
        // Cleared only after the message has been built from it.
        settingsPath.clear();
        return outcome;
    }
    const std::u16string why = primary == SettingsFile::TooLarge ? Messages::settingsTooLarge()
                                                                 : Messages::settingsNotValid();
    // Once the file is moved, its old name is free and settingsPath stays set, so saving goes on.
    // An empty name from unusedKeepPath counts as a failed move.
    const std::u16string bad = unusedKeepPath(settingsPath);
    if (!bad.empty() && replaceFile(settingsPath, bad)) {
        outcome.problemMessage = Messages::settingsKeptAside(why, bad);
        outcome.problemStatus = Messages::settingsKeptAsideStatus(fileName(bad));
    } else {
        outcome.problemMessage = Messages::settingsLeftAlone(why, settingsPath);
        outcome.problemStatus = Messages::settingsLeftAloneStatus();
        settingsPath.clear(); // never written over
    }
    return outcome;
}

// A file read by guessing: the file as it was is kept before anything is
// written over it, and the user is told which values were guessed and how.
void ClockHost::tellGuessedSettings(const std::vector<SettingsGuess>& guesses,
                                    SettingsLoad& outcome) {
    // The same guesses told twice: one bulleted line each for the message, and the keys joined by
    // commas for the short status.
    std::u16string lines;
    std::u16string keys;
    for (const SettingsGuess& guess : guesses) {
        lines += u"- " + utf16FromUtf8(describeGuess(guess)) + u"\n";
        keys += (keys.empty() ? u"" : u", ") + utf16FromUtf8(describeGuessedKey(guess));
    }
    // The file is copied, not moved, as its settings are in use. This has to happen before the
    // first save.
    const std::u16string kept = unusedKeepPath(settingsPath);
    const bool copied = !kept.empty() && copyToNewFile(settingsPath, kept);
    outcome.problemMessage = Messages::guessedSettings(lines, copied, copied ? kept : settingsPath);
    outcome.problemStatus = Messages::guessedSettingsStatus(keys, copied, fileName(kept));
    if (!copied) {
        settingsPath.clear();
    }
}

// False means either that saving is off or that the write failed; unwritableSettingsWarning tests
// the path first to tell these apart.
bool ClockHost::saveSettings() {
    return !settingsPath.empty() && settings_.saveTo(settingsPath);
}

// The order is the priority: the remembered folder, then places around exe, which is joined as a
// folder, and last "roms" in the current directory.
std::vector<std::u16string> ClockHost::romFolderCandidates(const std::u16string& exe) const {
    std::vector<std::u16string> candidates;
    if (!settings_.rom_folder.empty()) {
        candidates.push_back(settings_.rom_folder);
    }
    const std::u16string separator(1, kPathSeparator);
    candidates.push_back(exe + separator + u"roms");
    candidates.push_back(exe + separator + u".." + separator + u"roms");
    candidates.push_back(exe);
    candidates.push_back(u"roms");
    return candidates;
}

bool ClockHost::loadRoms(const std::u16string& folder, std::string& message) {
    RomSet romSet;
    // The files are read before the clock is locked, so a folder that fails leaves the clock as it
    // was.
    if (!loadRomSet(wideFromUtf16(folder), romSet, message)) {
        return false;
    }
    // Held to the end of the function, so nobody taking this lock sees the options without the ROM
    // set.
    auto clock = engine_.lockClock();
    clock->apply(clockOptions(settings_, powerUpNoiseSeed_));
    clock->loadRomSet(romSet);
    return true;
}

// Stops at the first folder that loads. Failures met before it stay in attempts, even on success.
bool ClockHost::loadRomsFromCandidates(const std::u16string& exe,
                                       std::vector<RomFolderAttempt>& attempts) {
    for (const std::u16string& folder : romFolderCandidates(exe)) {
        std::string reason;
        if (loadRoms(folder, reason)) {
            return true;
        }
        attempts.push_back(RomFolderAttempt{folder, reason});
    }
    return false;
}

std::u16string ClockHost::missingRomsMessage(const std::vector<RomFolderAttempt>& attempts) {
    std::u16string text = Messages::romFilesMissingHeading();
    for (const RomFolderAttempt& attempt : attempts) {
        text += attempt.folder + u": " + utf16FromUtf8(attempt.reason) + u"\n";
    }
    text += Messages::romFilesMissingClosing(utf16FromUtf8(dumpFileList()));
    return text;
}

// A failed save is not reported here; the folder still counts for this run.
void ClockHost::rememberRomFolder(const std::u16string& folder) {
    settings_.rom_folder = folder;
    saveSettings();
}

// Tries a real save, so calling it writes the file. A cleared path gives no warning, as
// loadSettings has already reported why.
std::u16string ClockHost::unwritableSettingsWarning() {
    if (settingsPath.empty() || saveSettings()) {
        return std::u16string();
    }
    return isReadOnlyFile(settingsPath) ? Messages::settingsFileReadOnly(settingsPath)
                                        : Messages::settingsFolderUnwritable(settingsPath);
}
