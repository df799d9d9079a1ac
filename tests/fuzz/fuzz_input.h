// Reading a fuzzer's bytes as a sequence of choices; past the end every
// choice is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | byte();
        }
        return value;
    }
    uint64_t wide() { return static_cast<uint64_t>(word()) << 32 | word(); }
    // At most count of the remaining bytes.
    std::vector<unsigned char> bytes(size_t count) {
        const size_t taken = count < size_ - at_ ? count : size_ - at_;
        std::vector<unsigned char> out(data_ + at_, data_ + at_ + taken);
        at_ += taken;
        return out;
    }
    size_t left() const { return size_ - at_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
