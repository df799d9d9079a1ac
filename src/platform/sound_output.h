// The PC's sound output: the default wave-out device playing 48000 Hz,
// 16-bit, mono PCM from six rotating buffers of 480 samples, with an event
// the device signals whenever a buffer is done. Where there is no device
// (and in the portable build) open fails and the caller plays silently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class SoundOutput {
  public:
    static constexpr int kBuffers = 6;
    static constexpr int kBufferSamples = 480;
    static constexpr int kSampleRate = 48000;

    // Fills one buffer of kBufferSamples samples.
    using Fill = std::function<void(int16_t* samples)>;

    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the device; false when there is none or it refuses the format.
    bool open();
    // Fills and writes buffers 0 to 5 in turn.
    void start(const Fill& fill);
    // Waits for a finished buffer at most timeoutMs, then refills and writes
    // again, in index order, every buffer the device is done with.
    void waitAndRefill(int timeoutMs, const Fill& fill);
    // Stops playing, returns every buffer and closes the device.
    void close();

  private:
    struct Device;
    std::unique_ptr<Device> device_;
};
