// The serial speech ROM beside the clock's speech chip.
//
//   M0, M1   command lines: a rising line runs command (M1 << 1 | M0)
//              1 READ: one data bit out, least significant bit of each byte first
//              2 LOAD ADDRESS: one nibble of the address register
//              3 READ AND BRANCH: the address becomes the 14-bit word at the address
//   ADD1-8   the address nibble
//   DATA     the bit of the last READ
//
// 4096 bytes; every fetch is masked into the image.
#pragma once

#include <cstdint>
#include <vector>

class SpeechRom {
  public:
    enum Command : uint8_t { kNone = 0, kRead = 1, kLoadAddress = 2, kReadAndBranch = 3 };

    std::vector<unsigned char> bytes;
    uint32_t addressMask = 0;
    uint32_t address = 0;
    uint8_t shiftRegister = 0;
    uint8_t bitCount = 0; // bits taken from shiftRegister; the nibble count while loading
    uint8_t lastCommand = kNone;
    uint8_t previousLines = 0;
    uint8_t nibble = 0;
    bool dataOut = false;

    // Takes a new image; the address register and the rest stay.
    void load(const std::vector<unsigned char>& image);
    void setLines(bool m0, bool m1, uint8_t addressNibble);
    bool dataBit() const { return dataOut; }
    // `count` read strobes (M0 raised and dropped, no address nibble), with
    // the data line after each as a bit of the result, the first read the
    // most significant: the chip reading a frame's fields.
    unsigned readBits(int count);

  private:
    uint8_t byteAt(uint32_t at) const;
    void read();
    void loadAddress();
    void readAndBranch();
};
