// lpcenc: encodes one 8000 Hz WAV file into speech chip frames.
#include "lpc/lpc_encoder.h"
#include "lpc/wav_file.h"

#include <fstream>
#include <iostream>

// Exits with 0 on success or a help request, 1 when the sound can't be read, has another rate or
// the output can't be written, and 2 for bad arguments.
int main(int argc, char** argv) {
    std::string input, output;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A trailing -o with no name after it matches no branch, so it ends in the usage message.
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--list") {
            list = true;
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            std::cerr << "usage: lpcenc [--list] [-o frames.bin] sound.wav  (8000 Hz PCM)\n";
            return arg == "-h" || arg == "--help" ? 0 : 2;
        }
    }
    if (input.empty()) {
        std::cerr << "usage: lpcenc [--list] [-o frames.bin] sound.wav  (8000 Hz PCM)\n";
        return 2;
    }
    WavSound sound;
    std::string error;
    if (!readWav(input, sound, error)) {
        std::cerr << "lpcenc: " << error << "\n";
        return 1;
    }
    // encodeLpc gets samples without their rate and takes 200 of them as 25 ms; at 16000 Hz a
    // frame would span only 12.5 ms.
    if (sound.sampleRate != kLpcSampleRate) {
        std::cerr << "lpcenc: " << input << " is " << sound.sampleRate
                  << " Hz; resample it to 8000 Hz first (sox in.wav -r 8000 out.wav)\n";
        return 1;
    }
    const std::vector<LpcFrame> frames = encodeLpc(sound.samples);
    SpeechBitWriter writer;
    for (const LpcFrame& frame : frames) {
        writer.putFrame(frame);
        if (list) {
            std::cout << "E" << int(frame.energy) << (frame.repeat ? " R" : "  ") << " P"
                      << int(frame.pitch);
            for (uint8_t k : frame.k) {
                std::cout << " " << int(k);
            }
            std::cout << "\n";
        }
    }
    // Padding comes once, after the last frame: a 49-bit frame and a 4-bit stop frame make 53
    // bits, which take 7 bytes.
    writer.alignToByte();
    std::cout << frames.size() << " frames, " << writer.bitCount() << " bits, "
              << writer.bytes().size() << " bytes\n";
    if (!output.empty()) {
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(writer.bytes().data()),
                   static_cast<std::streamsize>(writer.bytes().size()));
        // A failed open leaves the stream in a failed state, so this one test covers it as well as
        // a failed write.
        if (!file) {
            std::cerr << "lpcenc: cannot write " << output << "\n";
            return 1;
        }
    }
    return 0;
}
