// Golden traces: the exact behaviour of the board (every R and O write,
// display frame and speech sample with its cycle, and the bits of every
// output sample) in a handful of runs, pinned by the hash of the runner's
// trace. A change that is meant to keep the emulation as it is (a faster
// core or run loop, say) must leave every hash as it is. A change that is
// meant to change it (the firmware, the speech ROM) updates the table, and
// says why in its commit.
#include "runner/runner.h"

#include "support/rom_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string traceHash(std::vector<std::string> args) {
    args.push_back("--trace-hash");
    std::ostringstream out, err;
    EXPECT_EQ(runHeadless(args, out, err), 0) << err.str();
    const std::string text = out.str();
    const std::size_t at = text.rfind("trace hash: ");
    return at == std::string::npos ? std::string() : text.substr(at + 12, 16);
}

TEST(GoldenTrace, TheOpenFirmware) {
    const std::string roms = QUILL_ROMS_DIR;
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* hash;
    } cases[] = {
        {"the time spoken",
         {"--time", "2026-12-16T07:05:00", "--no-power-up-noise", "--press", "Time@3", "--seconds",
          "7"},
         "8922ba3a6c364bb7"},
        {"the date spoken",
         {"--time", "2026-12-16T19:45:00", "--no-power-up-noise", "--press", "SnoozeDate@3",
          "--seconds", "7"},
         "3d9e2cbf44f6636d"},
        {"an alarm ringing",
         {"--time", "2026-12-16T06:59:58", "--no-power-up-noise", "--alarm", "1@07:00", "--seconds",
          "10"},
         "0bba3e2722807599"},
        // The speech chip at the ends of its clock's range, with the beeper.
        {"an alarm and the time, slow speech clock",
         {"--time", "2026-12-16T06:59:58", "--no-power-up-noise", "--alarm", "1@07:00", "--press",
          "Time@4", "--seconds", "10", "--speech-clock", "100000"},
         "f2946369ca1d2732"},
        {"an alarm and the time, fast speech clock",
         {"--time", "2026-12-16T06:59:58", "--no-power-up-noise", "--alarm", "1@07:00", "--press",
          "Time@4", "--seconds", "10", "--speech-clock", "3840000"},
         "77b93ffc8c80a505"},
        // The chime's melody and strikes: the beeper's tone loop.
        {"the hour's chime",
         {"--time", "2026-12-16T02:59:58", "--no-power-up-noise", "--poke", "0x0E=1@0", "--seconds",
          "12"},
         "4cf2c4dbd4d514d8"},
        {"a cold start with the power-up noise",
         {"--time", "2026-12-31T23:59:50", "--cold-start", "--power-up-noise-seed", "7",
          "--seconds", "4"},
         "3db8f43104ad26e8"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--roms", roms};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(traceHash(args), c.hash) << c.name;
    }
}

TEST(GoldenTrace, TheBenchmarksTestProgram) {
    const fs::path folder = makeTemporaryFolder("quill_golden_");
    std::string error;
    ASSERT_TRUE(writeTestRomFolder(folder, 200, error)) << error;
    EXPECT_EQ(traceHash({"--roms", folder.string(), "--no-power-up-noise", "--seconds", "4"}),
              "190220057a7aac8a");
    fs::remove_all(folder);
}

} // namespace
