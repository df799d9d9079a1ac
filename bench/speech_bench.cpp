// Speed of the speech chip's nextSample while it talks voiced frames.
#include "emu/speech_chip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct TalkingChip {
    SpeechRom rom;
    SpeechChip chip;

    TalkingChip() {
        // Voiced frames of varying codes, back to back through the image.
        std::vector<unsigned char> image(4096, 0);
        std::size_t bit = 0;
        auto put = [&](unsigned value, int bits) {
            for (int i = bits - 1; i >= 0; --i, ++bit) {
                if ((value >> i) & 1) {
                    image[(bit / 8) % image.size()] |= static_cast<unsigned char>(1u << (bit % 8));
                }
            }
        };
        for (unsigned frame = 0; bit + 49 < image.size() * 8; ++frame) {
            put(1 + frame % 13, 4);
            put(frame % 4 == 3, 1);
            put(1 + frame % 31, 5);
            if (frame % 4 != 3) {
                for (int i = 0; i < 10; ++i) {
                    put((frame * 7 + static_cast<unsigned>(i) * 3) &
                            ((1u << SpeechChip::kCoefficientBits[i]) - 1),
                        SpeechChip::kCoefficientBits[i]);
                }
            }
        }
        rom.load(image);
        chip.rom = &rom;
        speak();
    }

    void strobe(uint8_t ctl) {
        chip.setCtl(ctl);
        chip.setPdc(true);
        chip.setPdc(false);
    }

    void speak() {
        strobe(SpeechChip::kReadBit);
        for (int i = 0; i < 5; ++i) {
            strobe(SpeechChip::kLoadAddress);
            strobe(0);
        }
        strobe(SpeechChip::kSpeak);
        while (!chip.talking) {
            chip.nextSample();
        }
    }

    int32_t run(int samples) {
        int32_t sum = 0;
        for (int i = 0; i < samples; ++i) {
            sum += chip.nextSample();
            if (!chip.talking) {
                speak();
            }
        }
        return sum;
    }
};

void BM_NextSampleTalking(benchmark::State& state) {
    TalkingChip talking;
    for (auto _ : state) {
        benchmark::DoNotOptimize(talking.run(8000));
    }
    state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_NextSampleTalking)->Unit(benchmark::kMicrosecond);

} // namespace

// With "callgrind N", runs N emulated seconds of talking (8000 samples
// each) without the benchmark library, for counting instructions.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "callgrind") {
        TalkingChip talking;
        int seconds = std::atoi(argv[2]);
        int32_t sum = 0;
        for (int s = 0; s < seconds; ++s) {
            sum += talking.run(8000);
        }
        std::printf("sum=%d\n", sum);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
