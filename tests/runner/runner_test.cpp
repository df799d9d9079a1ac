/*
 * Runs the headless runner inside the test process with command lines as a user would type them,
 * and judges it by its exit code, its two text streams and the WAV file it writes. The fixture
 * builds a fresh ROM folder for a test and deletes it afterwards, so a test may add files to it or
 * take one out. Speech is checked by time: the number that begins its output line is compared with
 * the moment of the button press.
 */
#include "runner/runner.h"

#include "support/rom_folder.h"

#include "version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A ROM folder: the test program, a speech ROM with one short utterance at
// 0x010, and the open PLAs.
class RunnerTest : public ::testing::Test {
  protected:
    fs::path folder;

    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a half-written
    // folder; TearDown still clears it away.
    void SetUp() override {
        folder = makeTemporaryFolder("quill_runner_");
        std::string error;
        ASSERT_TRUE(writeTestRomFolder(folder, 6, error)) << error;
    }
    void TearDown() override { fs::remove_all(folder); }

    int run(std::vector<std::string> args, std::string& out, std::string& err) {
        std::ostringstream outStream, errStream;
        int code = runHeadless(args, outStream, errStream);
        out = outStream.str();
        err = errStream.str();
        return code;
    }
};

TEST_F(RunnerTest, PrintsTheDisplayAndTheUtterance) {
    std::string out, err;
    const fs::path wav = folder / "out.wav";
    ASSERT_EQ(
        run({"--roms", folder.string(), "--seconds", "3", "--press", "Time@1.5", "--utterances",
             "--no-power-up-noise", "--wav", wav.string(), "--poke", "0x7F=9@0.5", "--ram-dump"},
            out, err),
        0)
        << err;
    EXPECT_NE(out.find(" display: 12:30\n"), std::string::npos) << out;
    // The press comes at 1.5 s; the firmware sends its commands at once.
    const std::size_t speech = out.find(" speech: 0x010\n");
    ASSERT_NE(speech, std::string::npos) << out;
    // The time stands at the start of the speech line: rfind finds the line break before it, and
    // stod reads the number up to the space. If this were the first line, rfind would give npos,
    // and adding 1 wraps that to 0, the start of the text.
    const double spokenAt = std::stod(out.substr(out.rfind('\n', speech) + 1));
    EXPECT_GE(spokenAt, 1.5);
    EXPECT_LT(spokenAt, 1.52);
    EXPECT_EQ(out.find(" speech: ", speech + 1), std::string::npos) << "spoke twice:\n" << out;
    // Address 0x7F is row 7, column 15, so the 9 poked at 0.5 s must be the last of the 16 digits
    // of X7.
    EXPECT_NE(out.find("X7: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 9\n"), std::string::npos) << out;

    // With the speech ROM's word list, the word is named too.
    const fs::path words = folder / "words.inc";
    std::ofstream(words) << "; a word list\n.equ WORD_HELLO 0 ; 0x000 0x010   40 bytes\n";
    std::string named;
    ASSERT_EQ(run({"--roms", folder.string(), "--seconds", "2", "--press", "Time@1.5",
                   "--utterances", "--no-power-up-noise", "--words", words.string()},
                  named, err),
              0)
        << err;
    EXPECT_NE(named.find(" speech: 0x010 WORD_HELLO\n"), std::string::npos) << named;
    EXPECT_EQ(
        run({"--roms", folder.string(), "--words", (folder / "none.inc").string()}, named, err), 2);
    EXPECT_NE(err.find("cannot read the word list"), std::string::npos) << err;

    // 3 s of 16-bit mono at 48000 Hz, with speech in it.
    std::ifstream file(wav, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A 44-byte header and 3 s of 48000 two-byte samples: 44 + 288000 = 288044 bytes.
    ASSERT_EQ(bytes.size(), 44u + 3u * 96000u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    int loudest = 0;
    // The search starts at the press: 1.5 s is 72000 samples, so byte 144044.
    for (std::size_t i = 44 + 2 * 72000; i + 1 < bytes.size(); i += 2) {
        // The bytes go through unsigned char, or a low byte of 0x80 and above would be
        // sign-extended and overwrite the high byte. The bytes 18 FC give 0xFC18, which is -1000.
        const auto sample = static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 500);
}

TEST_F(RunnerTest, ExitCodes) {
    std::string out, err;
    EXPECT_EQ(run({"--help"}, out, err), 0);
    EXPECT_NE(out.find("usage: quillrun"), std::string::npos);
    EXPECT_EQ(run({"--version"}, out, err), 0);
    EXPECT_EQ(out, std::string("quillrun ") + QUILL_VERSION_TEXT + "\n");

    // A row with a message must end with code 2. Several values lie one step outside what is
    // taken: RAM address 128 after 0x7F, RAM value 16 after 15, volume 101 after 100.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } usage[] = {
        {{}, "--roms FOLDER is required"},
        {{"--roms"}, "--roms needs a value"},
        {{"--roms", "x", "--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--roms", "x", "--press", "Snooze@1"}, "'Snooze' is not a button name"},
        {{"--roms", "x", "--press", "Time"}, "needs @ and a time"},
        {{"--roms", "x", "--hold", "SetTime@1"}, "a hold is BUTTON@START:SECONDS"},
        {{"--roms", "x", "--poke", "128=1@0"}, "a poke is ADDRESS=VALUE@TIME"},
        {{"--roms", "x", "--poke", "3=16@0"}, "a poke is ADDRESS=VALUE@TIME"},
        {{"--roms", "x", "--seconds", "-1"}, "--seconds takes a number"},
        {{"--roms", "x", "--volume", "101"}, "--volume takes a percentage"},
        {{"--roms", "x", "--power-up-noise-seed", "0"}, "--power-up-noise-seed takes a number"},
        {{"--roms", "x", "--watch", "0x80"}, "--watch takes a RAM address"},
        {{"--roms", "x", "--watch", "0x"}, "--watch takes a RAM address"},
        {{"--roms", "x", "--watch", "-1"}, "--watch takes a RAM address"},
        {{"--roms", "x", "--watch", "018"}, nullptr}, // decimal, never octal: accepted
    };
    // Every option that takes a value says so when it is the last argument.
    for (const char* option :
         {"--roms", "--seconds", "--press", "--hold", "--poke", "--wav", "--speech-clock",
          "--volume", "--clock-volume", "--mains-off", "--mains-on", "--time", "--alarm", "--watch",
          "--power-up-noise-seed", "--words"}) {
        EXPECT_EQ(run({"--roms", "x", option}, out, err), 2) << option;
        EXPECT_NE(err.find(std::string(option) + " needs a value"), std::string::npos) << err;
    }
    for (const auto& c : usage) {
        // A row without a message must get past the argument check. The run may still fail for
        // want of the folder x, so any code but 2 passes.
        if (!c.message) {
            EXPECT_NE(run(c.args, out, err), 2) << err;
            continue;
        }
        EXPECT_EQ(run(c.args, out, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("usage: quillrun"), std::string::npos);
    }

    // A missing ROM is a failure of the run, code 1, not of the command line, code 2. The whole of
    // err is compared, so the usage text must not follow.
    fs::remove(folder / "cm72010.u3");
    EXPECT_EQ(run({"--roms", folder.string()}, out, err), 1);
    EXPECT_EQ(err, "quillrun: Could not find the ROM file cm72010.u3.\n");
}

TEST_F(RunnerTest, TheWavGoesThroughTheOutputStage) {
    // At PC volume 50 the samples are 4 x 0.5 of the clock's: compare the
    // loudest sample at two volumes.
    auto loudest = [&](const char* volume) {
        std::string out, err;
        const fs::path wav = folder / "v.wav";
        EXPECT_EQ(run({"--roms", folder.string(), "--seconds", "2", "--press", "Time@0.5",
                       "--no-power-up-noise", "--wav", wav.string(), "--volume", volume},
                      out, err),
                  0)
            << err;
        std::ifstream file(wav, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        int peak = 0;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
            const auto sample =
                static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    };
    const int half = loudest("50");
    const int quarter = loudest("25");
    // Silence at both volumes would pass the ratio check below, so there must be real sound first.
    EXPECT_GT(half, 1000);
    // Rounding may move the quarter sample by up to 1, which doubling makes 2: a half of 1001
    // against a quarter of 500 gives 1000, still accepted.
    EXPECT_NEAR(quarter * 2, half, 2);
}

TEST_F(RunnerTest, ColdStartKeepsTheMainsOffForASecond) {
    // Without mains the firmware still runs; the display is the same, and
    // the power-up garbage is armed when the mains come on.
    std::string out, err;
    ASSERT_EQ(run({"--roms", folder.string(), "--seconds", "1.5", "--cold-start"}, out, err), 0)
        << err;
    EXPECT_NE(out.find(" display: 12:30\n"), std::string::npos) << out;
}

TEST_F(RunnerTest, ProgramStartRunsTheHostsOwnStartAndCountsFromItsEnd) {
    // The host's start (its second without the mains) comes before the
    // run's time: the press at 1.5 s is heard 1.5 s after it.
    std::string out, err;
    ASSERT_EQ(run({"--roms", folder.string(), "--seconds", "2", "--program-start", "--time",
                   "2027-01-04T07:00:00", "--no-garbage", "--press", "Time@1.5", "--utterances"},
                  out, err),
              0)
        << err;
    // With a start position of 0, rfind can match at the very beginning and nowhere else, so this
    // asks whether the output begins with the status line.
    EXPECT_EQ(out.rfind("0.000 status: Ready. Following the PC clock.\n", 0), 0u) << out;
    const std::size_t speech = out.find(" speech: 0x010\n");
    ASSERT_NE(speech, std::string::npos) << out;
    const double spokenAt = std::stod(out.substr(out.rfind('\n', speech) + 1));
    EXPECT_GE(spokenAt, 1.5);
    EXPECT_LT(spokenAt, 1.52);
}

} // namespace
