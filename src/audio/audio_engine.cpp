#include "audio/audio_engine.h"

// Defined here, where SoundLoop is a complete type, because the engine owns one through a
// unique_ptr.
AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() {
    // The thread uses the other members, and destroying a joinable std::thread ends the program.
    stop();
}

void AudioEngine::start() {
    if (running.load()) {
        return;
    }
    soundDeviceTried = false;
    try {
        if (!loop_) {
            loop_ = std::make_unique<SoundLoop>(*this, soundDevice ? *soundDevice : platformOutput_,
                                                platformWallClock());
        }
        // Set before the thread exists, because the loop ends as soon as it reads false.
        running = true;
        thread_ = std::thread([this] { threadMain(); });
    } catch (const std::exception&) {
        running = false;
        audioFailed = true;
        soundDeviceTried = true;
    }
}

void AudioEngine::stop() {
    if (!running.load()) {
        return;
    }
    running = false;
    if (loop_) {
        loop_->wake(); // from its rest
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void AudioEngine::threadMain() {
    // No exception may end the program from here: a failure stops the
    // clock, and the host's tick tells the user, rather than the program
    // ending while an alarm is set.
    try {
        loop_->run();
    } catch (...) {
        soundDeviceOpen = false;
        soundDeviceTried = true;
        // running stays true, so stop still joins the ended thread.
        audioFailed = true;
    }
}
