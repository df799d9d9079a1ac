/*
 * Plays PCM through the Windows wave-out API, with one event shared between the device and the
 * waiting thread. A successful open must come before start, which queues the whole ring once;
 * repeated calls to waitAndRefill then keep it going until close. A non-null waveOut marks the
 * device as open, and the playing calls do nothing without it.
 */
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

// The device's buffers are made once, with the object: opening again after
// a rest or a lost device allocates nothing.
SoundOutput::SoundOutput() : device_(std::make_unique<Device>()) {}

SoundOutput::~SoundOutput() {
    close();
}

bool SoundOutput::open() {
    close();
    Device& device = *device_;
    // An auto-reset event: one wait clears it, so several buffers finishing close together may
    // wake the thread once. waitAndRefill therefore checks the flags of every header.
    device.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (device.event == nullptr) {
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    if (waveOutOpen(&device.waveOut, WAVE_MAPPER, &format,
                    reinterpret_cast<DWORD_PTR>(device.event), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(device.event);
        device.event = nullptr;
        device.waveOut = nullptr;
        return false;
    }
    return true;
}

void SoundOutput::start(const Fill& fill) {
    if (!device_->waveOut) {
        return;
    }
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& header = device_->headers[i];
        header = WAVEHDR{};
        // Buffer i is a slice of the one sample array: buffer 2 starts at sample 960 and is 960
        // bytes long.
        header.lpData = reinterpret_cast<LPSTR>(device_->samples.data() + i * kBufferSamples);
        header.dwBufferLength = kBufferSamples * sizeof(int16_t);
        device_->prepared[i] =
            waveOutPrepareHeader(device_->waveOut, &header, sizeof header) == MMSYSERR_NOERROR;
        fill(device_->samples.data() + i * kBufferSamples);
        waveOutWrite(device_->waveOut, &header, sizeof header);
    }
}

int SoundOutput::waitAndRefill(int timeoutMs, const Fill& fill) {
    if (!device_->waveOut) {
        return 0;
    }
    // The result is not needed: after a timeout the scan below simply finds no finished header and
    // returns 0.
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
    Device& device = *device_;
    if (!device.waveOut) {
        return;
    }
    // Reset comes first because it hands queued buffers back; a header still queued cannot be
    // unprepared, nor the device closed.
    waveOutReset(device.waveOut);
    for (int i = 0; i < kBuffers; ++i) {
        if (device.prepared[i]) {
            waveOutUnprepareHeader(device.waveOut, &device.headers[i], sizeof(WAVEHDR));
            device.prepared[i] = false;
        }
    }
    waveOutClose(device.waveOut);
    CloseHandle(device.event);
    device.waveOut = nullptr;
    device.event = nullptr;
}
