/*
 * Converts between WAV files and samples in memory. Reading loads the whole file into a string,
 * and parseWav walks its chunks until it has turned the data chunk into mono floats. Writing
 * starts with a header whose sizes are still zero, appends samples, and goes back to rewrite the
 * header, so the calls must run open, write as often as needed, close. Numbers are read and
 * written byte by byte, low byte first, whatever the byte order of the machine.
 */
#include "lpc/wav_file.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

// The caller checks that four bytes are there. Going through unsigned char stops a byte of 0x80 or
// more from spreading its sign over the higher ones; 40 1F 00 00 gives 8000.
uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

uint16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void put32(std::ofstream& out, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(bytes, 4);
}

void put16(std::ofstream& out, uint16_t value) {
    const char bytes[2] = {static_cast<char>(value), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

} // namespace

bool WavWriter::open(const std::string& path, int sampleRate) {
    sampleRate_ = sampleRate;
    dataBytes_ = 0;
    file_.open(path, std::ios::binary | std::ios::trunc);
    // Takes up the 44 header bytes, so that the samples land right behind them.
    writeHeader();
    return static_cast<bool>(file_);
}

void WavWriter::write(const int16_t* samples, int count) {
    for (int i = 0; i < count; ++i) {
        put16(file_, static_cast<uint16_t>(samples[i]));
    }
    dataBytes_ += 2u * static_cast<uint32_t>(count);
}

bool WavWriter::close() {
    // The header has the same length each time, so writing it again replaces the zero sizes and
    // leaves the samples alone.
    file_.seekp(0);
    writeHeader();
    file_.close();
    // The fail bit stays set after any earlier failed write, so this also reports errors from open
    // and write.
    return !file_.fail();
}

void WavWriter::writeHeader() {
    const auto rate = static_cast<uint32_t>(sampleRate_);
    file_.write("RIFF", 4);
    // Counts what follows this field: 44 header bytes less the first 8, plus the data. 480 samples
    // are 960 bytes and give 996.
    put32(file_, 36 + dataBytes_);
    file_.write("WAVEfmt ", 8);
    put32(file_, 16);
    put16(file_, 1);        // PCM
    put16(file_, 1);        // mono
    put32(file_, rate);     // samples a second
    put32(file_, rate * 2); // bytes a second
    put16(file_, 2);        // block align
    put16(file_, 16);       // bits
    file_.write("data", 4);
    put32(file_, dataBytes_);
}

bool writeWav(const std::string& path, int sampleRate, const std::vector<int16_t>& samples) {
    WavWriter wav;
    if (!wav.open(path, sampleRate)) {
        return false;
    }
    wav.write(samples.data(), static_cast<int>(samples.size()));
    return wav.close();
}

bool parseWav(const std::string& bytes, WavSound& sound, std::string& error) {
    // The size is tested first because compare throws when its position lies past the end of the
    // string.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file";
        return false;
    }
    int channels = 0, bits = 0, format = 0;
    std::size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = bytes.size() - body;
        if (id == "fmt ") {
            // Both the declared size and the bytes present must reach 16, as the reads below go up
            // to body + 15.
            if (size < 16 || available < 16) {
                error = "the format chunk is too short";
                return false;
            }
            format = le16(bytes, body);
            channels = le16(bytes, body + 2);
            sound.sampleRate = static_cast<int>(le32(bytes, body + 4));
            bits = le16(bytes, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = "the data comes before the format";
                return false;
            }
            if (format != 1 || (bits != 8 && bits != 16) || channels < 1) {
                error = "only 8- and 16-bit PCM can be read";
                return false;
            }
            // A file cut short still gives the samples it has.
            const std::size_t length = size < available ? size : available;
            const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
            sound.samples.clear();
            // Takes whole frames only: with 16-bit stereo a frame is 4 bytes, so 10 bytes give 2
            // frames and the last 2 bytes are dropped.
            for (std::size_t frame = 0; (frame + 1) * frameBytes <= length; ++frame) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c) {
                    const std::size_t p =
                        body + frame * frameBytes + static_cast<std::size_t>(c) * (bits / 8);
                    // 16-bit samples are signed, 8-bit ones unsigned around 128: 16384 and the
                    // byte 192 both give 0.5.
                    sum += bits == 16 ? static_cast<int16_t>(le16(bytes, p)) / 32768.0f
                                      : (static_cast<unsigned char>(bytes[p]) - 128) / 128.0f;
                }
                sound.samples.push_back(sum / static_cast<float>(channels));
            }
            return true;
        }
        // Chunks are padded to an even length, so a chunk of 5 bytes moves on by 6.
        at = body + size + (size & 1);
    }
    error = "no sound data in the file";
    return false;
}

bool readWav(const std::string& path, WavSound& sound, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the file";
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (!parseWav(contents.str(), sound, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
