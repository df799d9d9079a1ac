// The portable build has no sound device: the engine plays silently.
#include "platform/sound_output.h"

struct SoundOutput::Device {};

SoundOutput::SoundOutput() = default;
SoundOutput::~SoundOutput() = default;

bool SoundOutput::open() {
    return false;
}
void SoundOutput::start(const Fill&) {}
int SoundOutput::waitAndRefill(int, const Fill&) {
    return 0;
}
void SoundOutput::close() {}
