// The VoxClock 3 board.
//
//   R0-R3   digit selects of the display, and key columns 0-3
//   R4      key column 4: the option straps
//   R5, R6  display lines (bit 7 and bit 8 of the selected digit's word:
//           colon, PM and the alarm lamps)
//   R7      speech chip PDC
//   R8      key column 5
//   R10     beeper
//   O0-O3   speech chip CTL, and segments a-d
//   O4-O6   segments e-g
//   K1, K2  key rows 1 and 2
//   K4      key row 4, ORed with the speech chip's CTL bit 0
//   K8      the 60 Hz mains square wave
//
// The board owns the microcontroller, the speech chip and its ROM, and the
// sound path (emu/sound_path.h), and runs them in lock step: 375000 core
// steps an emulated second, a speech sample every 80 speech clocks, output
// samples at the output rate, resampled from the speech with the beeper
// mixed in, and 30 display frames a second made from how long each segment
// was lit.
#pragma once

#include "emu/sound_path.h"
#include "emu/speech_chip.h"
#include "emu/speech_rom.h"
#include "emu/tms1100_core.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The clock's 15 button lines.
enum class ClockButton : unsigned {
    Time = 0,
    SnoozeDate = 1,
    Alarm2OnOff = 2,
    Alarm1OnOff = 3,
    Announce = 4,
    SetAlarm2 = 5,
    SetAlarm1 = 6,
    Chime = 7,
    MinuteReverse = 8,
    MinuteForward = 9,
    SetTime = 10,
    HourReverse = 11,
    HourForward = 12,
    SetCalendar = 13,
    Unconnected = 14,
};
inline constexpr unsigned kClockButtonCount = 15;

// The enumerator's name ("Time", "SnoozeDate", ...), or nullptr.
const char* clockButtonName(unsigned line);

// The button's bit in a set of lines (Machine::buttons).
constexpr uint32_t buttonBit(ClockButton button) {
    return 1u << static_cast<unsigned>(button);
}

namespace VClock3 {

// One display frame: per digit position (R0-R3), segments a-g in bits 0-6,
// the R5 line in bit 7, the R6 line in bit 8.
struct Display {
    std::array<uint16_t, 4> digits{};
};

class Machine {
  public:
    static constexpr uint32_t kStepsPerSecond = kBoardStepsPerSecond;
    // The output rate until setOutputRate: the PC sound device's.
    static constexpr uint32_t kDefaultOutputRateHz = 48000;
    static constexpr uint32_t kStepsPerFrame = 12500;
    static constexpr uint32_t kSpeechClocksPerSample = kClocksPerSpeechSample;
    static constexpr uint32_t kMinSpeechClock = 40000;
    static constexpr uint32_t kMaxSpeechClock = kFastestSpeechClockHz;
    static constexpr uint32_t kNormalSpeechClock = 640000;
    static constexpr std::size_t kQueueCapacity = SoundPath::kQueueCapacity;

    // Board lines.
    static constexpr uint32_t kDigitSelectLines = 0x0F; // R0-R3
    static constexpr uint32_t kDisplayLines = 0x60;     // R5, R6
    static constexpr unsigned kPdcLine = 7;
    static constexpr unsigned kBeeperLine = 10;
    static constexpr unsigned kMainsRow = 3; // K8 is bit 3 of the K nibble

    Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Board state.
    std::array<uint8_t, 3> optionStraps{0, 1, 1};
    uint32_t mainsHz = 60;
    bool garbageEnabled = true;
    Tms1100Core core;
    SpeechRom speechRom;
    SpeechChip speechChip;
    uint32_t buttons = 0;
    bool mainsOn = true;
    uint32_t garbageGenerator = 0;
    uint32_t rCopy = 0;
    uint16_t segmentLines = 0;
    uint8_t keyColumns = 0;
    uint32_t beeperLevel = 0;
    uint32_t speechClockHz = kNormalSpeechClock;

    // Run loop.
    uint64_t cycleCount = 0;
    uint32_t speechAccumulator = 0;
    bool talking = false;

    // The speech chip's samples and the beeper line to the output samples.
    SoundPath soundPath;

    // Display.
    std::array<uint16_t, 4> digitWords{};
    std::array<std::array<uint32_t, 9>, 4> litTime{}; // counted at each frame
    std::array<uint64_t, 4> wordSince{};
    uint64_t lastFrame = 0;
    std::function<void(const Display&)> onDisplay;

    // Observer for tools: called with the cycle count and the speech ROM
    // address when the chip accepts a SPEAK or SPEAK SLOW. Unset in the
    // program; only R7 changes look at it.
    std::function<void(uint64_t cycle, uint32_t romAddress)> onSpeak;

    // Observer for tools that pin the board's exact behaviour (the runner's
    // golden traces): every R and O write and every speech sample, with
    // the cycle count. Unset in the program.
    enum class TraceKind : uint8_t { RWrite = 'R', OWrite = 'O', SpeechSample = 'S' };
    std::function<void(TraceKind kind, uint64_t cycle, uint32_t value)> onTrace;

    // Installs a loaded set (host/rom_loader.h) and resets the board.
    void loadRomSet(const RomSet& romSet);
    void reset();
    void setMainsPower(bool on);
    void setButton(unsigned line, bool pressed);
    void setSpeechClock(uint32_t hz);
    void setOutputRate(uint32_t hz);
    void run(float* out, int count);

    // The speech sample queue.
    std::size_t queuedSamples() const { return soundPath.queuedSamples(); }
    void resetSampleQueue() { soundPath.resetQueue(); }

  private:
    uint32_t coreLead_ = 0; // steps the core has run beyond cycleCount, within a run
    // The R or O write of an instruction run whole across a stretch's end,
    // made when the board reaches its step.
    enum class Pending : uint8_t { None, R, O };
    struct PendingWrite {
        Pending line = Pending::None;
        uint32_t value = 0;
        uint64_t cycle = 0;
    };
    PendingWrite pendingWrite_{};
    void makePendingWrite();
    // The run loop's parts: how many steps the next stretch runs (to the
    // next display frame or the call's last output sample), the core
    // through them, and the speech and output samples inside them, in the
    // order of their steps.
    uint32_t planStretch(uint64_t toLastOutput) const;
    void runCore(uint32_t steps, uint64_t toLastOutput);
    void stretchEnd(float* out, int& produced);

    // The speech chip runs behind the core: its samples are made before the
    // core looks at the chip or changes its lines (see speechDeferred_) and
    // at each stretch's end, since nothing else changes what it says. The
    // samples made wait in the sound path, with their steps, until the
    // output samples around them are made.
    uint64_t speechAt_ = 0;              // the step speechAccumulator has counted up to
    uint64_t nextSpeechAt_ = UINT64_MAX; // the step of the next speech sample, in a run
    // Unless an observer wants every sample in order with the writes, or the
    // chip counts down its power-up noise (whose end resets its CTL lines),
    // the core sees the chip only through PDC and, in the talk status bus
    // mode, through K: its samples wait until then or the stretch's end.
    // A resting chip's talk status does not change, and its samples are
    // made in one go.
    bool speechDeferred_ = false;
    bool speechResting_ = false;
    void checkSpeechPace() {
        speechDeferred_ = !onTrace && speechChip.garbageCountdown == 0;
        speechResting_ = speechDeferred_ && speechChip.resting();
    }
    void catchUpSpeech(uint64_t upTo) {
        if (upTo >= nextSpeechAt_) {
            makeSpeechTo(upTo);
        }
    }
    void makeSpeechTo(uint64_t upTo);
    void planSpeech();

    // The board lines as the core's hot path calls them: directly, for a
    // whole instruction that starts at the current cycle count. K is read
    // in its phase 0, R and O are written in its phase 2.
    struct InstructionLines {
        Machine& machine;
        unsigned char readK() { return machine.readK(); }
        void writeR(unsigned int r) { machine.writeR(r, 2); }
        void writeO(unsigned short o) { machine.writeO(o, 2); }
    };
    // The same for an instruction whose phase 2 falls after the stretch's
    // end: K is read now, the write waits for its step.
    struct StraddlingLines {
        Machine& machine;
        unsigned char readK() { return machine.readK(); }
        void writeR(unsigned int r) {
            machine.pendingWrite_ = PendingWrite{Pending::R, r, machine.cycleCount + 2};
        }
        void writeO(unsigned short o) {
            machine.pendingWrite_ = PendingWrite{Pending::O, o, machine.cycleCount + 2};
        }
    };
    // What the key matrix reads for each set of selected columns, for the
    // buttons and straps it was last worked out for: the buttons in bits
    // 0-31, the straps in bytes 4-6; bit 63, never set by them, makes the
    // first read work the table out.
    uint64_t matrixInputs_ = uint64_t{1} << 63;
    std::array<uint8_t, 64> matrixKeys_{};

    unsigned char readK();
    unsigned matrixKeys();
    // An R write. Unless the speech chip or an observer must see it (PDC or
    // the beeper line changes, or every sample is kept in order with the
    // writes), only the key columns and the display take it, here on the
    // core's hot path. `ahead`: the write's step after the cycle count (2
    // for an instruction run whole from its phase 0).
    void writeR(unsigned int r, uint32_t ahead = 0) {
        const bool pdc = (r >> kPdcLine) & 1;
        const uint32_t level = (r >> kBeeperLine) & 1;
        if (!speechDeferred_ || pdc != speechChip.pdc || level != beeperLevel) {
            aheadBy(ahead, [this, r] { writeRFully(r); });
            return;
        }
        takeKeyAndDisplayLines(r, cycleCount + ahead);
    }
    void writeRFully(unsigned int r);
    void takeKeyAndDisplayLines(unsigned int r, uint64_t now) {
        const uint32_t changed = r ^ rCopy;
        rCopy = r;
        // R0-R4 are key columns 0-4, R8 is column 5.
        keyColumns = static_cast<uint8_t>((r & 0x1F) | ((r >> 3) & 0x20));
        if (changed & (kDigitSelectLines | kDisplayLines)) {
            // The digits selected or let go, and, when R5 or R6 changes,
            // every digit selected.
            displayBookkeeping((changed | ((changed & kDisplayLines) ? r : 0u)) & kDigitSelectLines,
                               now);
        }
    }
    // An O write: the speech chip's CTL lines and the segments, here on the
    // core's hot path unless every sample is kept in order with the writes.
    void writeO(unsigned short o, uint32_t ahead = 0) {
        if (!speechDeferred_) {
            aheadBy(ahead, [this, o] { writeOFully(o); });
            return;
        }
        takeCtlAndSegmentLines(o, cycleCount + ahead);
    }
    void writeOFully(unsigned short o);
    // A full write, which looks at the cycle count, at its own step.
    template <class Write> void aheadBy(uint32_t ahead, Write write) {
        cycleCount += ahead;
        write();
        cycleCount -= ahead;
    }
    void takeCtlAndSegmentLines(unsigned short o, uint64_t now) {
        speechChip.setCtl(static_cast<uint8_t>(o & 0xF));
        const auto segments = static_cast<uint16_t>(o & 0x7F);
        if (segments != segmentLines) {
            segmentLines = segments;
            if (rCopy & kDigitSelectLines) {
                displayBookkeeping(rCopy & kDigitSelectLines, now);
            }
        }
    }
    void armGarbage();
    // The steps each digit showed each word since the last frame: a
    // multiplexed digit shows one or two words a frame, so a change costs a
    // short search, and the segments' times are counted at the frame.
    struct LitSpans {
        static constexpr std::size_t kWords = 4;
        std::array<uint16_t, kWords> words{};
        std::array<uint32_t, kWords> steps{};
        std::size_t count = 0;
    };
    std::array<LitSpans, 4> litSpans_{};

    // `now`: the step of the change.
    void displayBookkeeping(uint32_t digits, uint64_t now);
    void countLitTime(unsigned digit, uint64_t now);
    void addLitTime(unsigned digit, uint16_t word, uint32_t steps);
    void displayFrame();
};

} // namespace VClock3
