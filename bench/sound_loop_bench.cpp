// Speed of the audio thread while the clock only shows the time: the sound
// loop with no device (as while the device rests), rendering the clock's
// blocks by a wall clock of its own, one emulated second at a time. Beside
// machine_bench's board alone, this adds what the loop does with every
// block: the output stage, the 16-bit conversion and the silence check.
#include "audio/sound_loop.h"
#include "support/rom_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A sound device that never opens: the loop runs the clock by its wall clock.
class NoDevice : public SoundDevice {
  public:
    bool open() override { return false; }
    void start(const Fill&) override {}
    int waitAndRefill(int, const Fill&) override { return 0; }
    void close() override {}
};

struct RestingClock {
    std::filesystem::path folder = makeTemporaryFolder("quill_loop_bench_");
    std::unique_ptr<AudioEngine> engine = std::make_unique<AudioEngine>();
    NoDevice device;
    int64_t nowUs = 0;
    int64_t untilUs = 0;
    std::unique_ptr<SoundLoop> loop;

    RestingClock() {
        std::string error;
        if (!writeTestRomFolder(folder, 200, error) || !installRomFolder(folder, *engine, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        {
            auto clock = engine->lockClock();
            clock->board().garbageEnabled = false;
            clock->board().setMainsPower(true);
            clock->board().reset();
        }
        // The wall clock moves only when the loop sleeps; the run ends when
        // it reaches the seconds asked for.
        const auto pass = [this](int64_t us) {
            nowUs += us;
            if (nowUs >= untilUs) {
                engine->running = false;
            }
        };
        loop = std::make_unique<SoundLoop>(*engine, device,
                                           WallClock{[this] { return nowUs; }, pass,
                                                     [pass](int64_t us) {
                                                         pass(us);
                                                         return false;
                                                     },
                                                     [] {}});
    }
    ~RestingClock() { std::filesystem::remove_all(folder); }

    void seconds(int count) {
        untilUs = nowUs + int64_t{count} * 1000000;
        engine->running = true;
        loop->run();
    }
};

void BM_SoundLoopOneSecondResting(benchmark::State& state) {
    RestingClock clock;
    for (auto _ : state) {
        clock.seconds(1);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundLoopOneSecondResting)->Unit(benchmark::kMillisecond);

} // namespace

// "callgrind N": N emulated seconds in one run of the loop, for valgrind.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "callgrind") {
        RestingClock clock;
        clock.seconds(std::atoi(argv[2]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
