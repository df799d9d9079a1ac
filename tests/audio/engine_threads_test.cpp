// The audio thread renders while the user-interface side presses, holds and
// releases buttons, writes RAM and reads the display text, all through the
// engine's lock. Built and run under ThreadSanitizer as well.
#include "audio/audio_engine.h"
#include "support/rom_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

TEST(AudioEngineThreads, UserInterfaceAndAudioThreadShareTheClock) {
    const std::filesystem::path folder = makeTemporaryFolder("quill_threads_");
    std::string error;
    ASSERT_TRUE(writeTestRomFolder(folder, 20, error)) << error;
    auto engine = std::make_unique<AudioEngine>();
    ASSERT_TRUE(installRomFolder(folder, *engine, error)) << error;
    engine->lockClock()->coldStart();
    {
        auto clock = engine->lockClock();
        clock->board().setMainsPower(true);
    }
    engine->start();

    std::u16string lastText;
    int round = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        {
            auto clock = engine->lockClock();
            switch (round % 4) {
            case 0:
                clock->press(ClockButton::Time, 300);
                break;
            case 1:
                clock->hold(ClockButton::SetTime, true);
                break;
            case 2:
                clock->hold(ClockButton::SetTime, false);
                break;
            default:
                clock->releaseAllButtons();
                break;
            }
            clock->board().core.ram[0x7F] = static_cast<unsigned char>(round & 15);
            lastText = clock->displayReader().displayText;
            clock->setVolume((round % 2) ? 0.5f : 0.8f);
        }
        ++round;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto stopping = std::chrono::steady_clock::now();
    engine->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(1));
    EXPECT_GT(engine->lockClock()->steps(), 375000u * 2);
    // The program spends the run answering Time; its display was read.
    EXPECT_FALSE(lastText.empty());
    std::filesystem::remove_all(folder);
}

} // namespace
