// The whole board on any program and any PLAs: the first bytes choose the
// microinstruction PLA's and the output PLA's terms (or the open ones), the
// rest is the program ROM. A tenth of an emulated second with buttons and
// mains changing never crashes and the samples stay finite.
#include "emu/display_reader.h"
#include "emu/machine.h"
#include "fuzz_input.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

std::vector<PlaTerm> randomTerms(FuzzInput& input, int count, int inputs, int outputs) {
    std::vector<PlaTerm> terms;
    const uint32_t inputMask = (1u << inputs) - 1;
    const uint32_t outputMask = (1u << outputs) - 1;
    for (int i = 0; i < count; ++i) {
        PlaTerm term;
        term.mask = input.word() & inputMask;
        term.value = input.word() & term.mask;
        term.outputs = input.word() & outputMask;
        terms.push_back(term);
    }
    return terms;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    RomSet romSet;
    romSet.microTerms = randomTerms(input, 1 + input.byte() % 64, 8, 16);
    romSet.outputTerms = randomTerms(input, 1 + input.byte() % 16, 5, 8);
    const uint32_t seed = input.word();
    const uint32_t speechClock = input.word();
    romSet.programRom = input.bytes(2048);
    romSet.programRom.resize(2048, 0);
    romSet.speechRom.assign(4096, 0);
    for (size_t i = 0; i < 4096; ++i) {
        romSet.speechRom[i] = static_cast<unsigned char>(seed * (i + 1) >> 13);
    }

    auto machine = std::make_unique<VClock3::Machine>();
    DisplayReader reader;
    machine->garbageGenerator = seed;
    machine->onDisplay = [&reader](const VClock3::Display& frame) { reader.onFrame(frame); };
    machine->loadRomSet(romSet);
    machine->setSpeechClock(speechClock);
    float block[480];
    for (int n = 0; n < 10; ++n) {
        machine->setButton(seed >> n & 15, (seed >> (n + 4)) & 1);
        machine->setMainsPower(n != 3);
        machine->run(block, 480);
        for (float sample : block) {
            if (!std::isfinite(sample) || std::fabs(sample) > 2.0f) {
                std::abort();
            }
        }
    }
    return 0;
}
