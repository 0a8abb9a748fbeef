#pragma once
// Captures from the private server's default source the way the live monitor does: one header,
// two buffers of one block each, the header queued again from inside the notification routine
// with the other buffer. Notes every block (its samples, size and arrival) for the test to read.
// A test that fails half-way still closes the device before the buffers go.
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_in.h"
#include "tests/support/sound_rig.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace hc::testing {

inline constexpr std::uint32_t kTapBlockBytes = 1024;
inline constexpr WAVEFORMATEX kTapFormat{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};

struct WaveInTap {
    HWAVEIN device = nullptr;
    WAVEHDR header{};
    std::array<std::array<std::uint8_t, kTapBlockBytes>, 2> buffers{};
    int filling = 0;                   // mainloop thread only
    std::atomic<bool> stopping{false}; // set by the test before the reset
    std::atomic<int> sleepMs{0};       // how long the routine takes, to make it slow

    std::mutex mutex; // guards what the test reads while capture runs
    std::vector<std::int16_t> samples;
    std::vector<std::uint32_t> blockSizes;
    std::vector<Clock::time_point> arrivals;
    int requeueFailures = 0;
    bool sawForeignHeader = false; // a header not ours, or not marked done
    bool sawPartialBlock = false;  // a block not full while capturing
    // The device's own notices (WIM_DEVICE, WIM_NODEVICE) in order, and how many blocks had come
    // before each.
    std::vector<std::uint32_t> notices;
    std::vector<std::size_t> blocksBeforeNotice;

    static void onNotice(HWAVEIN device, std::uint32_t message, std::uintptr_t instance,
                         std::uintptr_t param1, std::uintptr_t /*param2*/) {
        auto* self = reinterpret_cast<WaveInTap*>(instance);
        if (message == WIM_DEVICE || message == WIM_NODEVICE) {
            std::lock_guard guard(self->mutex);
            self->notices.push_back(message);
            self->blocksBeforeNotice.push_back(self->arrivals.size());
            return;
        }
        if (message != WIM_DATA) {
            return;
        }
        auto* filled = reinterpret_cast<WAVEHDR*>(param1);
        // What the header says on arrival; queuing it again resets it.
        const std::uint32_t bytes = filled->dwBytesRecorded;
        const bool done = (filled->dwFlags & WHDR_DONE) != 0;
        const bool stopping = self->stopping;
        const auto block = pcmSamples(std::span<const std::uint8_t>(filled->lpData, bytes), 16);
        if (!stopping) {
            self->filling = 1 - self->filling;
            filled->lpData = self->buffers[static_cast<std::size_t>(self->filling)].data();
        }
        // Once stopped, the device refuses the header: that is what keeps a stop final.
        const MMRESULT requeue = waveInAddBuffer(device, filled, sizeof(WAVEHDR));
        {
            std::lock_guard guard(self->mutex);
            self->sawForeignHeader = self->sawForeignHeader || filled != &self->header || !done;
            self->sawPartialBlock = self->sawPartialBlock || (!stopping && bytes != kTapBlockBytes);
            self->samples.insert(self->samples.end(), block.begin(), block.end());
            self->blockSizes.push_back(bytes);
            self->arrivals.push_back(Clock::now());
            self->requeueFailures += requeue != MMSYSERR_NOERROR ? 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(self->sleepMs.load()));
    }

    MMRESULT open(SoundServer& server) {
        const MMRESULT rc = waveInOpen(server, &device, WAVE_MAPPER, &kTapFormat, onNotice,
                                       reinterpret_cast<std::uintptr_t>(this), CALLBACK_FUNCTION);
        if (rc != MMSYSERR_NOERROR) {
            return rc;
        }
        header.lpData = buffers[0].data();
        header.dwBufferLength = kTapBlockBytes;
        EXPECT_EQ(waveInPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInAddBuffer(device, &header, sizeof header), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInStart(device), MMSYSERR_NOERROR);
        return rc;
    }

    std::size_t blocks() {
        std::lock_guard guard(mutex);
        return arrivals.size();
    }

    // Arrival of block `index` (counted from the start), if it has come.
    std::optional<Clock::time_point> arrivalOf(std::size_t index) {
        std::lock_guard guard(mutex);
        return index < arrivals.size() ? std::optional(arrivals[index]) : std::nullopt;
    }

    // Whether no block has arrived for `span`.
    bool quietFor(std::chrono::milliseconds span) {
        std::lock_guard guard(mutex);
        return arrivals.empty() || Clock::now() - arrivals.back() >= span;
    }

    // Amplitude of `hz` in the most recent 100 ms.
    double recentTone(double hz) {
        std::lock_guard guard(mutex);
        constexpr std::size_t kWindow = kMicRateHz / 10;
        if (samples.size() < kWindow) {
            return 0.0;
        }
        return toneAmplitude(std::span(samples).last(kWindow), hz, kMicRateHz);
    }

    // The last notice, or 0 before the first.
    std::uint32_t lastNotice() {
        std::lock_guard guard(mutex);
        return notices.empty() ? 0 : notices.back();
    }

    void stop() {
        stopping = true;
        EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInUnprepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
        device = nullptr;
    }

    WaveInTap() = default;
    WaveInTap(const WaveInTap&) = delete;
    WaveInTap& operator=(const WaveInTap&) = delete;
    ~WaveInTap() {
        if (device != nullptr) {
            stopping = true;
            waveInReset(device);
            waveInUnprepareHeader(device, &header, sizeof header);
            waveInClose(device);
        }
    }
};

} // namespace hc::testing
