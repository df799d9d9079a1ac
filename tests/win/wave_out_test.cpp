// The audio thread plays through wave-out. Run with the path of a file that
// an ALSA `file` device is capturing to, or with "none" when there is no
// sound device: see run_wave_out_test.sh.
#include "audio/audio_engine.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

int fail(const char* what) {
    std::printf("FAILED: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return fail("usage: wave_out_test CAPTURE-FILE|none");
    }
    const std::string capture = argv[1];
    auto engine = std::make_unique<AudioEngine>();
    std::mutex recordedMutex;
    std::vector<int16_t> recorded;
    {
        VClock3::ClockOptions options;
        options.hiss = true; // something to hear from a clock without firmware
        options.volume = 1.0f;
        engine->lockClock()->apply(options);
    }
    engine->onDeviceBlock = [&](const int16_t* samples, int count) {
        std::lock_guard<std::mutex> guard(recordedMutex);
        recorded.insert(recorded.end(), samples, samples + count);
    };
    const auto began = std::chrono::steady_clock::now();
    engine->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    engine->stop();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double emulated = static_cast<double>(engine->lockClock()->steps()) / 375000.0;
    std::printf("device open: %d, emulated %.3f s in %.3f s, %zu samples handed to the device\n",
                engine->soundDeviceOpen ? 1 : 0, emulated, wall, recorded.size());

    if (capture == "none") {
        if (engine->soundDeviceOpen) {
            return fail("a sound device opened where none should be");
        }
        if (emulated < 1.0 || emulated > wall + 0.5) {
            return fail("emulated time does not follow wall time");
        }
        std::printf("PASSED\n");
        return 0;
    }

    if (!engine->soundDeviceOpen) {
        return fail("no sound device opened");
    }
    std::ifstream file(capture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<int16_t> captured(bytes.size() / 2);
    std::memcpy(captured.data(), bytes.data(), captured.size() * 2);
    std::printf("captured %zu samples\n", captured.size());
    if (captured.size() < 48000) {
        return fail("less than a second of sound reached the device");
    }
    // What the device played is what the engine rendered, from the start,
    // up to where the reset at stop cut it off. The device's last period
    // (up to 2048 samples) may be cut short or padded by that reset: the
    // stop is a race between the engine and the device's own thread.
    std::size_t same = 0;
    while (same < captured.size() && same < recorded.size() && captured[same] == recorded[same]) {
        ++same;
    }
    if (captured.size() > recorded.size() + 2048 || same + 2048 < captured.size()) {
        std::printf("first difference at sample %zu\n", same);
        return fail("the captured sound differs from the rendered blocks");
    }
    std::printf("PASSED\n");
    return 0;
}
