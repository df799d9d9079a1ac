// Speed of the speech chip's nextSample while it talks voiced frames.
#include "support/speech_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Voiced frames of varying codes, with a repeat frame now and then, back
// to back through the image.
std::vector<unsigned char> voicedSpeech() {
    SpeechBits bits;
    for (unsigned frame = 0; bits.bit + 49 < bits.bytes.size() * 8; ++frame) {
        if (frame % 4 == 3) {
            bits.repeatFrame(1 + frame % 13, 1 + frame % 31);
            continue;
        }
        unsigned k[10];
        for (unsigned i = 0; i < 10; ++i) {
            k[i] = (frame * 7 + i * 3) & ((1u << SpeechChip::kCoefficientBits[i]) - 1);
        }
        bits.voicedFrame(1 + frame % 13, 1 + frame % 31, k);
    }
    return bits.bytes;
}

struct TalkingChip {
    SpeechDriver driver{voicedSpeech()};

    TalkingChip() { speak(); }

    void speak() {
        driver.loadAddress(0);
        driver.strobe(SpeechChip::kSpeak);
        while (!driver.chip.talking) {
            driver.chip.nextSample();
        }
    }

    int32_t run(int samples) {
        int32_t sum = 0;
        for (int i = 0; i < samples; ++i) {
            sum += driver.chip.nextSample();
            if (!driver.chip.talking) {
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
