// The speech ROM as the chip drives it: address nibbles, bit reads and
// READ AND BRANCH, all sent through the chip's CTL and PDC.
#include "support/speech_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kLoad = SpeechChip::kLoadAddress;

void sendNibbles(SpeechDriver& d, std::initializer_list<uint8_t> nibbles) {
    for (uint8_t nibble : nibbles) {
        d.strobe(kLoad);
        d.strobe(nibble);
    }
}

TEST(SpeechRom, AddressNibbles) {
    const struct {
        const char* name;
        bool readFirst;
        bool branchFirst;
        std::initializer_list<uint8_t> nibbles;
        uint32_t address;
    } cases[] = {
        {"five nibbles after a read fill bits 0-19", true, false, {1, 2, 3, 4, 5}, 0x54321},
        {"a sixth is ignored", true, false, {1, 2, 3, 4, 5, 6}, 0x54321},
        {"never read: the first is dropped", false, false, {9, 2, 3, 4}, 0x4320},
        {"after READ AND BRANCH the first is dropped", false, true, {9, 2, 3}, 0x0320},
    };
    for (const auto& c : cases) {
        SpeechDriver d;
        if (c.readFirst) {
            d.strobe(SpeechChip::kReadBit);
        }
        if (c.branchFirst) {
            d.loadAddress(0x10);
            d.strobe(SpeechChip::kReadBranch); // to the zero word there
            ASSERT_EQ(d.rom.address, 0u);
        }
        sendNibbles(d, c.nibbles);
        EXPECT_EQ(d.rom.address, c.address) << c.name;
        EXPECT_TRUE(d.chip.dummyReadPending) << c.name;
    }
}

TEST(SpeechRom, BitsComeLeastSignificantFirstAndTheAddressAdvancesAfterEight) {
    std::vector<unsigned char> image(4096, 0);
    image[0x123] = 0xB4; // 1011 0100: bits out 0,0,1,0,1,1,0,1
    image[0x124] = 0x01;
    SpeechDriver d(image);
    d.loadAddress(0x123);
    d.strobe(SpeechChip::kReadBit); // the dummy read only
    EXPECT_EQ(d.chip.readBitRegister, 0);
    EXPECT_FALSE(d.chip.dummyReadPending);
    std::vector<int> bits;
    for (int i = 0; i < 9; ++i) {
        d.strobe(SpeechChip::kReadBit);
        bits.push_back(d.rom.dataBit());
    }
    EXPECT_EQ(bits, (std::vector<int>{0, 0, 1, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(d.rom.address, 0x124u);
}

TEST(SpeechRom, ReadAndBranchTakesTheFourteenBitWordAtTheAddress) {
    std::vector<unsigned char> image(4096, 0);
    image[0x010] = 0x34; // low byte
    image[0x011] = 0xD2; // high byte: 0xD234 & 0x3FFF = 0x1234
    image[0x234] = 0x80; // bit 7 of the byte branched to, wrapped into the image
    SpeechDriver d(image);
    d.loadAddress(0x40010); // bits above 13 survive the branch, plus one carry
    d.strobe(SpeechChip::kReadBranch);
    EXPECT_FALSE(d.chip.dummyReadPending);
    EXPECT_EQ(d.rom.address, 0x41234u);
    for (int i = 0; i < 8; ++i) {
        d.strobe(SpeechChip::kReadBit);
    }
    EXPECT_EQ(d.chip.readBitRegister, 0x8); // the eighth bit, 1, is the newest
}

TEST(SpeechRom, LinesRunCommandsOnlyWhenOneRises) {
    std::vector<unsigned char> image(4096, 0xFF);
    SpeechRom rom;
    rom.load(image);
    rom.setLines(true, false, 0); // READ
    EXPECT_TRUE(rom.dataBit());
    EXPECT_EQ(rom.bitCount, 1);
    rom.setLines(true, false, 0); // held: nothing
    EXPECT_EQ(rom.bitCount, 1);
    rom.setLines(false, false, 0); // lowered: nothing
    EXPECT_EQ(rom.bitCount, 1);
    rom.setLines(true, true, 0); // M1 rose: READ AND BRANCH, bit count not 0: no branch
    EXPECT_EQ(rom.lastCommand, SpeechRom::kReadAndBranch);
    EXPECT_EQ(rom.address, 0u);
}

TEST(SpeechRom, AnEmptyImageReadsZeros) {
    SpeechRom rom;
    rom.address = 123456;
    rom.setLines(true, false, 0);
    EXPECT_FALSE(rom.dataBit());
}

} // namespace
