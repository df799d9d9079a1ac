// The PC's sound output: the default wave-out device playing 48000 Hz,
// 16-bit, mono PCM from six rotating buffers of 480 samples, with an event
// the device signals whenever a buffer is done. Where there is no device
// (and in the portable build) open fails and the caller plays silently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// What the audio thread plays through: the PC's device, or in tests one of
// their own.
class SoundDevice {
  public:
    static constexpr int kBuffers = 6;
    static constexpr int kBufferSamples = 480;
    static constexpr int kSampleRate = 48000;

    // Fills one buffer of kBufferSamples samples.
    using Fill = std::function<void(int16_t* samples)>;

    virtual ~SoundDevice() = default;
    // Opens the device; false when there is none or it refuses the format.
    virtual bool open() = 0;
    // Fills and writes buffers 0 to 5 in turn.
    virtual void start(const Fill& fill) = 0;
    // Waits for a finished buffer at most timeoutMs, then refills and writes
    // again, in index order, every buffer the device is done with; how many
    // it refilled (0: the device gave none back in that time).
    virtual int waitAndRefill(int timeoutMs, const Fill& fill) = 0;
    // Stops playing, returns every buffer and closes the device.
    virtual void close() = 0;
};

class SoundOutput : public SoundDevice {
  public:
    SoundOutput();
    ~SoundOutput() override;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool open() override;
    void start(const Fill& fill) override;
    int waitAndRefill(int timeoutMs, const Fill& fill) override;
    void close() override;

  private:
    struct Device;
    std::unique_ptr<Device> device_;
};
