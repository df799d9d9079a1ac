// The VoxClock 3 as one part: the board (microcontroller, speech chip and
// its ROM), the display as a person reads it, the clock's own output (its
// VOLUME slider and amplifier, then the PC volume), and its fifteen buttons
// as a finger presses them.
//
//   in:  the dump files, the buttons (pressed for a while, or held), the
//        mains and the backup battery, the speech chip's clock and options,
//        the power-up noise, the clock's RAM cells
//   out: samples at the output rate, the display text and its change count,
//        whether the speech chip talks, the RAM cells
//
// Time inside is the board's: core steps, 375000 an emulated second. A
// press lasts 300 ms of them and a hold at least 250 ms, so that the
// firmware's key scan sees it however the clock is run (in real time by an
// audio thread, or as fast as it goes by a test). Whoever plays the clock
// keeps it to one thread at a time.
#pragma once

#include "emu/display_reader.h"
#include "emu/machine.h"
#include "emu/output_stage.h"
#include "emu/rom_set.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace VClock3 {

// Everything about the clock that a user may choose, as the clock takes it.
struct ClockOptions {
    uint32_t speechClockHz = Machine::kNormalSpeechClock;
    bool shortPitch = false;
    bool speakSlow = false;
    int energyOffset = 0;
    // The speech chip's noise as the mains come on; its seed, when not 0,
    // makes it the same every run (a seed is taken once, not at every apply).
    bool powerUpNoise = true;
    uint32_t powerUpNoiseSeed = 0;
    // The battery lamp: lit unless the backup battery is good.
    bool batteryLamp = false;
    // The output: the clock's slider (0-1; 1 takes it out of the circuit),
    // the make-up gain for a low slider, the amplifier's hiss, the PC volume.
    float sliderGain = 1.0f;
    bool makeUpVolume = true;
    bool hiss = false;
    float volume = 0.8f;
};

class Clock {
  public:
    using Ram = std::array<unsigned char, Tms1100Core::kRamCells>;
    static constexpr uint32_t kStepsPerSecond = Machine::kStepsPerSecond;
    static constexpr int kPressMs = 300;
    static constexpr uint64_t kMinimumHoldSteps = 250 * kStepsPerSecond / 1000;

    Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The dump files installed and the board reset; its display frames go
    // to the display reader from then on.
    void loadRomSet(const RomSet& romSet);
    void apply(const ClockOptions& options);
    // The PC volume alone (a drag of its slider).
    void setVolume(float volume) { output_.volume = volume; }
    void setOutputRate(uint32_t hz) { machine_.setOutputRate(hz); }

    // One emulated second with the mains off, its output dropped: how the
    // clock is plugged in before anything is heard.
    void coldStart();
    void reset() { machine_.reset(); }
    void setMainsPower(bool on) { machine_.setMainsPower(on); }
    bool mainsOn() const { return machine_.mainsOn; }
    // Plugged in with no backup battery: memory wiped, buttons up, mains on,
    // the microcontroller reset.
    void plugInWithoutBattery();

    // Buttons. A press lasts ms of emulated time; a hold lasts until let
    // go, at least kMinimumHoldSteps.
    void press(ClockButton button, int ms = kPressMs);
    void hold(ClockButton button, bool held);
    void releaseAllButtons();
    bool isDown(ClockButton button) const { return machine_.buttons & buttonBit(button); }
    // The lines down now and those pressed since the last call, so that a
    // press already let go of is still seen once by a periodic look.
    uint32_t buttonsSeen();
    // Whether a button was pressed or held since the last call: whoever
    // plays the clock by the wall clock is to look at it soon, so that what
    // the button starts is heard at once.
    bool takePressSinceAsked() {
        const bool pressed = pressedSinceAsked_;
        pressedSinceAsked_ = false;
        return pressed;
    }

    // Runs the clock for count output samples, lets go of buttons whose
    // time has come and passes the block through the output.
    void render(float* out, int count) {
        machine_.run(out, count);
        if (releasing_ != 0) {
            releaseDue();
        }
        output_.process(out, count);
    }

    // The clock's memory: 128 cells of four bits.
    Ram& ram() { return machine_.core.ram; }
    const Ram& ram() const { return machine_.core.ram; }
    unsigned char cell(int address) const { return machine_.core.ram[address & 127]; }
    void setCell(int address, int value) {
        machine_.core.ram[address & 127] = static_cast<unsigned char>(value & 15);
    }

    const std::u16string& displayText() const { return reader_.displayText; }
    int displayTextChanges() const { return reader_.textChanges; }
    bool talking() const { return machine_.talking; }
    // Emulated time: core steps since the clock was made.
    uint64_t steps() const { return machine_.cycleCount; }

    // Observers for tools: every SPEAK with the speech ROM address, and the
    // golden trace's R and O writes, speech samples and display frames,
    // each with the step it happened at.
    void watchSpeech(std::function<void(uint64_t step, uint32_t romAddress)> onSpeak);
    void
    watchTrace(std::function<void(Machine::TraceKind kind, uint64_t step, uint32_t value)> onWrite,
               std::function<void(const Display& frame, uint64_t step)> onFrame);

    // The board itself, for the tests and benchmarks that drive its lines.
    Machine& board() { return machine_; }
    const Machine& board() const { return machine_; }
    DisplayReader& displayReader() { return reader_; }
    const DisplayReader& displayReader() const { return reader_; }
    const OutputStage& output() const { return output_; }

  private:
    Machine machine_;
    DisplayReader reader_;
    OutputStage output_;
    std::array<uint64_t, kClockButtonCount> releaseAt_{};
    std::array<uint64_t, kClockButtonCount> heldSince_{};
    uint32_t heldMask_ = 0;
    uint32_t releasing_ = 0; // the lines with a release time
    void releaseDue();
    uint32_t pressedSinceSeen_ = 0;
    bool pressedSinceAsked_ = false;
    uint32_t seededWith_ = 0;
    std::function<void(const Display& frame, uint64_t step)> onTracedFrame_;
};

} // namespace VClock3
