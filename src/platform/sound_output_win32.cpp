#include "platform/sound_output.h"

#include <windows.h>

#include <mmsystem.h>

#include <vector>

struct SoundOutput::Device {
    HANDLE event = nullptr;
    HWAVEOUT waveOut = nullptr;
    std::vector<int16_t> samples = std::vector<int16_t>(kBuffers * kBufferSamples);
    WAVEHDR headers[kBuffers] = {};
    bool prepared[kBuffers] = {};
};

SoundOutput::SoundOutput() = default;

SoundOutput::~SoundOutput() {
    close();
}

bool SoundOutput::open() {
    close();
    auto device = std::make_unique<Device>();
    device->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (device->event == nullptr) {
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    if (waveOutOpen(&device->waveOut, WAVE_MAPPER, &format,
                    reinterpret_cast<DWORD_PTR>(device->event), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(device->event);
        return false;
    }
    device_ = std::move(device);
    return true;
}

void SoundOutput::start(const Fill& fill) {
    if (!device_) {
        return;
    }
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = device_->headers[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(device_->samples.data() + i * kBufferSamples);
        header.dwBufferLength = kBufferSamples * sizeof(int16_t);
        device_->prepared[i] =
            waveOutPrepareHeader(device_->waveOut, &header, sizeof header) == MMSYSERR_NOERROR;
        fill(device_->samples.data() + i * kBufferSamples);
        waveOutWrite(device_->waveOut, &header, sizeof header);
    }
}

int SoundOutput::waitAndRefill(int timeoutMs, const Fill& fill) {
    if (!device_) {
        return 0;
    }
    WaitForSingleObject(device_->event, static_cast<DWORD>(timeoutMs));
    int refilled = 0;
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = device_->headers[i];
        if (header.dwFlags & WHDR_DONE) {
            fill(device_->samples.data() + i * kBufferSamples);
            waveOutWrite(device_->waveOut, &header, sizeof header);
            ++refilled;
        }
    }
    return refilled;
}

void SoundOutput::close() {
    if (!device_) {
        return;
    }
    waveOutReset(device_->waveOut);
    for (int i = 0; i < kBuffers; ++i) {
        if (device_->prepared[i]) {
            waveOutUnprepareHeader(device_->waveOut, &device_->headers[i], sizeof(WAVEHDR));
        }
    }
    waveOutClose(device_->waveOut);
    CloseHandle(device_->event);
    device_.reset();
}
