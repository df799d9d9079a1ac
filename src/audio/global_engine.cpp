#include "audio/audio_engine.h"

// The program's one engine, constructed before the entry point runs.
AudioEngine audioEngine;
