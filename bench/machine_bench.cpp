// Speed of the clock board: Machine::run over one emulated second while the
// test program multiplexes the display, and while the speech chip talks.
#include "emu/machine.h"
#include "support/rom_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using VClock3::Machine;

// One board running the test program; talking keeps Time pressed now and
// then so that a long utterance (200 frames, 5 s) is always under way.
struct Board {
    std::filesystem::path folder = makeTemporaryFolder("quill_bench_");
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::vector<float> block = std::vector<float>(480);

    Board() {
        std::string error;
        if (!writeTestRomFolder(folder, 200, error) ||
            !installRomFolder(folder, *machine, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        machine->garbageEnabled = false;
        machine->reset();
    }
    ~Board() { std::filesystem::remove_all(folder); }

    void second(bool talking) {
        for (int i = 0; i < 100; ++i) {
            if (talking && !machine->speechChip.talking && !machine->speechChip.speakPending) {
                machine->setButton(0, true);
            } else if (machine->speechChip.speakPending) {
                machine->setButton(0, false);
            }
            machine->run(block.data(), 480);
        }
    }
};

void BM_RunOneSecondDisplaying(benchmark::State& state) {
    Board board;
    for (auto _ : state) {
        board.second(false);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunOneSecondDisplaying)->Unit(benchmark::kMillisecond);

void BM_RunOneSecondTalking(benchmark::State& state) {
    Board board;
    board.second(true);
    for (auto _ : state) {
        board.second(true);
    }
    if (!board.machine->talking) {
        state.SkipWithError("the clock was not talking");
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunOneSecondTalking)->Unit(benchmark::kMillisecond);

} // namespace

// "callgrind talking|displaying N": N emulated seconds, for valgrind.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "callgrind") {
        Board board;
        const bool talking = std::string(argv[2]) == "talking";
        for (int s = 0; s < std::atoi(argv[3]); ++s) {
            board.second(talking);
        }
        std::printf("talking=%d\n", board.machine->talking ? 1 : 0);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
