// The one way into the emulated clock. The engine owns the board, the
// display reader, the output stage, the button release timers, one mutex
// that guards them all, and the audio thread, which renders the clock in
// blocks of 480 samples (10 ms) and plays them, or, with no sound device,
// keeps the clock running at the same pace in silence.
//
// The user-interface thread takes the mutex (lock/unlock, or a guard on
// `mutex`) around every use of the machine, the display reader, the button
// operations and the output-stage settings. The audio thread takes it once
// per rendered block and never touches a window.
#pragma once

#include "audio/output_stage.h"
#include "emu/display_reader.h"
#include "emu/machine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class AudioEngine {
  public:
    static constexpr int kBlockSamples = 480;
    static constexpr uint32_t kSampleRate = 48000;
    static constexpr uint64_t kMinimumHoldSteps = 93750; // 250 ms

    std::mutex mutex;
    VClock3::Machine machine;
    DisplayReader displayReader;
    OutputStage outputStage; // volume, clockVolume, hiss, makeUpVolume and their state
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> soundDeviceOpen{false};
    // The audio thread has tried to open the device (soundDeviceOpen tells
    // how that went).
    std::atomic<bool> soundDeviceTried{false};
    std::array<uint64_t, kClockButtonCount> releaseAt{};
    std::array<uint64_t, kClockButtonCount> heldSince{};
    uint32_t heldMask = 0;
    // Lines pressed or held since buttonsSeen last looked.
    uint32_t pressedSinceSeen = 0;

    // For tests: sees every block the audio thread hands to the device, as
    // 16-bit samples, on the audio thread. Set before start.
    std::function<void(const int16_t* samples, int count)> onDeviceBlock;

    AudioEngine() = default;
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }

    // Button lines; the caller holds the mutex.
    void pressButton(int index, int ms);
    void holdButton(int index, bool held);
    void releaseAllButtons();
    // The lines down now and those pressed since the last call, so that a
    // press the audio thread has already let go of is still seen once by
    // the user-interface thread's periodic look. The caller holds the mutex.
    uint32_t buttonsSeen();

    // Runs the clock for count samples, lets go of buttons whose time has
    // come and passes the block through the output stage. Takes the mutex.
    void renderBlock(float* out, int count);

    void start();
    void stop();

    // One emulated second with the mains off, output dropped; before the
    // audio thread starts.
    void coldStart();

    // Loads the dump files from the folder under the mutex and connects the
    // display frames to the display reader.
    bool loadRoms(const std::wstring& folder, std::string& message);

  private:
    void threadMain();
    void silentLoop();
};

// The program's one engine.
extern AudioEngine audioEngine;
