// Speed of the microcontroller core on an assembled loop of ordinary
// instructions: RAM arithmetic, a K read, R line changes and branches.
#include "emu/tms1100_core.h"
#include "support/open_rom_set.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// BR next leads to the line right after it, so both outcomes of MNEZ run the same instructions. A
// branch on this processor is taken when status is set, and one not taken sets it again. The
// second BR loop therefore closes the loop when DMAN has left status clear.
const char* const kLoop = ".page 15\n"
                          "loop:   TCY 0\n"
                          "        TMA\n"
                          "        IMAC\n"
                          "        TAMIYC\n"
                          "        TKA\n"
                          "        AMAAC\n"
                          "        TAM\n"
                          "        TCY 7\n"
                          "        SETR\n"
                          "        RSTR\n"
                          "        LDX 2\n"
                          "        TCMIY 5\n"
                          "        MNEZ\n"
                          "        BR next\n"
                          "next:   LDX 0\n"
                          "        DMAN\n"
                          "        BR loop\n"
                          "        BR loop\n";

// Assembles the program on the first call and returns the same core afterwards. The library may
// call a benchmark several times to settle its iteration count; later calls go on from the state
// the last one left.
Tms1100Core& loopCore() {
    static Tms1100Core core;
    static bool built = false;
    if (!built) {
        RomSet set;
        AssembledProgram program;
        std::string error;
        if (!openRomSet(kLoop, openMicroPlaText(), set, program, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        core.install(set);
        core.buildDecodeTables();
        // Static because the core keeps the callbacks after this function returns; they reach it
        // without a capture.
        static unsigned sink = 0;
        core.readK = [] { return static_cast<unsigned char>(5); };
        core.writeR = [](unsigned lines) { sink += lines; };
        core.writeO = [](unsigned short lines) { sink += lines; };
        core.reset();
        built = true;
    }
    return core;
}

// One emulated second is 375000 steps.
void BM_CoreStep(benchmark::State& state) {
    Tms1100Core& core = loopCore();
    for (auto _ : state) {
        for (int i = 0; i < 375000; ++i) {
            core.step();
        }
        // Makes the accumulator count as used, so the stepping has a visible result.
        benchmark::DoNotOptimize(core.a);
    }
    state.SetItemsProcessed(state.iterations() * 375000);
    state.counters["steps_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 375000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreStep)->Unit(benchmark::kMillisecond);

} // namespace

// With an argument "callgrind N", runs N emulated seconds without the
// benchmark library, for counting instructions under valgrind.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "callgrind") {
        Tms1100Core& core = loopCore();
        // Text that is not a number gives 0: no step runs, and the accumulator is still printed.
        int seconds = std::atoi(argv[2]);
        for (int s = 0; s < seconds; ++s) {
            for (int i = 0; i < 375000; ++i) {
                core.step();
            }
        }
        std::printf("a=%u\n", core.a);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
