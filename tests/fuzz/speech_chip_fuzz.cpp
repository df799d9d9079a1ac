// The speech chip and its ROM fed any ROM bytes and any sequence of bus
// commands, strobes and samples: it never crashes, and every sample is an
// 8-bit output value spread over 16 bits the way the chip's output does it.
#include "emu/speech_chip.h"
#include "emu/speech_rom.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    SpeechRom rom;
    std::vector<unsigned char> image = input.bytes(input.byte() * 16u);
    image.resize(4096, 0);
    rom.load(image);
    SpeechChip chip;
    chip.rom = &rom;
    chip.pitchExtraSample = input.byte() & 1;
    chip.forceSlow = input.byte() & 1;
    chip.energyOffset = static_cast<int32_t>(input.byte() % 29) - 14;
    if (input.byte() & 1) {
        chip.armGarbage(input.word() | 1);
    }
    while (input.left() > 0) {
        const uint8_t op = input.byte();
        switch (op & 3) {
        case 0:
            chip.setCtl(op >> 4);
            break;
        case 1:
            chip.setPdc((op >> 2) & 1);
            break;
        case 2:
            chip.readCtl();
            break;
        case 3:
            for (int n = (op >> 2) * 8; n >= 0; --n) {
                const int16_t sample = chip.nextSample();
                const int v = sample >> 8;
                if ((sample & 0xFF) != (((v & 0x7F) << 1) | ((v >> 6) & 1))) {
                    std::abort();
                }
            }
            break;
        }
        if (op == 0xFF) {
            chip.reset();
        }
    }
    return 0;
}
