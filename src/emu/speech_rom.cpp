/*
 * Models a serial ROM driven by two command lines and a nibble bus. setLines turns line changes
 * into read, loadAddress or readAndBranch, which share address, bitCount and lastCommand; what a
 * command does depends on the one before it.
 */
#include "emu/speech_rom.h"

void SpeechRom::load(const std::vector<unsigned char>& image) {
    bytes = image;
    addressMask = bytes.empty() ? 0 : static_cast<uint32_t>(bytes.size() - 1);
}

uint8_t SpeechRom::byteAt(uint32_t at) const {
    if (bytes.empty()) {
        return 0;
    }
    std::size_t index = at & addressMask;
    // Only an image whose size is not a power of two needs this.
    return bytes[index < bytes.size() ? index : index % bytes.size()];
}

void SpeechRom::setLines(bool m0, bool m1, uint8_t addressNibble) {
    const uint8_t lines = static_cast<uint8_t>((m1 ? 2 : 0) | (m0 ? 1 : 0));
    nibble = addressNibble & 0xF;
    // A command runs only when a line rises, so the lines must drop before the same command can
    // repeat, as readBits does.
    if (lines & ~previousLines) {
        switch (lines) {
        case kRead:
            read();
            break;
        case kLoadAddress:
            loadAddress();
            break;
        case kReadAndBranch:
            readAndBranch();
            break;
        default:
            break;
        }
    }
    previousLines = lines;
}

unsigned SpeechRom::readBits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
        setLines(true, false, 0);
        setLines(false, false, 0);
        // Each byte leaves lowest bit first, but the first bit read becomes the highest of value:
        // four bits from a byte 0x01 give 8.
        value = (value << 1) | (dataOut ? 1u : 0u);
    }
    return value;
}

void SpeechRom::read() {
    if (lastCommand == kLoadAddress) {
        // The first read after an address only restarts the bit count.
        bitCount = 0;
    } else if (bitCount == 0) {
        shiftRegister = byteAt(address);
        dataOut = shiftRegister & 1;
        bitCount = 1;
    } else {
        shiftRegister = static_cast<uint8_t>((shiftRegister >> 1) | (shiftRegister << 7));
        dataOut = shiftRegister & 1;
        // The eighth read wraps to 0 and steps the address, so the next read fetches a new byte.
        bitCount = (bitCount + 1) & 7;
        if (bitCount == 0) {
            ++address;
        }
    }
    lastCommand = kRead;
}

void SpeechRom::loadAddress() {
    if (lastCommand == kRead) {
        address = (address & ~0xFu) | nibble;
        bitCount = 0;
    } else if (lastCommand == kLoadAddress) {
        // Nibbles arrive lowest first: after a read, 4, 3, 2, 1, 0 load 0x01234.
        if (bitCount < 4) {
            const unsigned shift = 4u * (bitCount + 1u);
            address = (address & ~(0xFu << shift)) | (static_cast<uint32_t>(nibble) << shift);
        }
        bitCount = (bitCount + 1) & 7;
    }
    lastCommand = kLoadAddress;
}

void SpeechRom::readAndBranch() {
    if (lastCommand == kLoadAddress || (lastCommand == kRead && bitCount == 0)) {
        const uint32_t lo = byteAt(address);
        const uint32_t hi = byteAt(address + 1);
        // The 14-bit target is stored low byte first: 0x34, 0x12 at address 0x100 lead to 0x1234.
        // Higher address bits are kept.
        address = (((hi << 8) | lo) & 0x3FFFu) | ((address + 1) & ~0x3FFFu);
        bitCount = 0;
    }
    lastCommand = kReadAndBranch;
}
