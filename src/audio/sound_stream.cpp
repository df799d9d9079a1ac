#include "audio/sound_stream.h"

namespace {

// All of a block's samples looked at together: most blocks are silent, so
// an early way out saves nothing, and one pass the compiler can widen does.
bool silent(const RestingStream::Block& block) {
    int16_t any = 0;
    for (int16_t sample : block) {
        any = static_cast<int16_t>(any | sample);
    }
    return any == 0;
}

} // namespace

void RestingStream::played(const Block& block) {
    silentSamples_ = silent(block) ? silentSamples_ + static_cast<int64_t>(block.size()) : 0;
}

void RestingStream::renderedWhileResting(const Block& block) {
    if (count_ == 0 && silent(block)) {
        return;
    }
    if (count_ == waiting_.size()) {
        first_ = (first_ + 1) % waiting_.size(); // the oldest is let go
        --count_;
    }
    waiting_[(first_ + count_) % waiting_.size()] = block;
    ++count_;
    silentSamples_ = 0;
}

bool RestingStream::takeWaiting(Block& block) {
    if (count_ == 0) {
        return false;
    }
    block = waiting_[first_];
    first_ = (first_ + 1) % waiting_.size();
    --count_;
    silentSamples_ = 0;
    return true;
}
