// The wave-in layer against the private server's microphone: blocks arrive complete and in
// order even when the notification routine is slow, a reset is final, and handles are checked.
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_in.h"
#include "tests/support/sound_rig.h"
#include "tests/support/wave_in_tap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace hc {
namespace {

using namespace std::chrono_literals;
using namespace hc::testing;

constexpr std::uint32_t kBlockBytes = kTapBlockBytes;
constexpr WAVEFORMATEX kMonitorFormat = kTapFormat;

// Values 1 ... 32767 again and again: each sample tells where it belongs.
std::vector<std::int16_t> counterSignal(std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>(i % 32767 + 1);
    }
    return out;
}

// The places where the counter does not go on by one, as (last sample before, first after), and
// how many counter samples there are. Zeros (silence before and after the feed, or while the
// feeding client was late) are skipped: they are not samples of the feed.
struct CounterBreaks {
    std::vector<std::pair<std::int16_t, std::int16_t>> at;
    int counted = 0;
};

CounterBreaks breaksInCounter(const std::vector<std::int16_t>& samples) {
    CounterBreaks out;
    std::int16_t previous = 0;
    for (const auto s : samples) {
        if (s == 0) {
            continue;
        }
        ++out.counted;
        if (previous != 0 && s != (previous == 32767 ? 1 : previous + 1)) {
            out.at.emplace_back(previous, s);
        }
        previous = s;
    }
    return out;
}

class WaveInTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.connected()); }
    SoundServer server_;
};

TEST_F(WaveInTest, CountsOnlyRealRecordingDevices) {
    // The fixture has the microphone plus two sink monitors.
    EXPECT_EQ(waveInGetNumDevs(server_), 1u);
}

// The routine sleeps longer than a block lasts, so blocks pile up inside the layer; every
// sample must still arrive, in order, in whole blocks.
TEST_F(WaveInTest, SlowRoutineLosesNoSamples) {
    const auto signal = counterSignal(static_cast<std::size_t>(kMicRateHz) * 3);
    WaveInTap capture;
    capture.sleepMs = 45;
    ASSERT_EQ(capture.open(server_), MMSYSERR_NOERROR);
    // What the server itself delivered: on a busy machine the feeding client may be so late that
    // the server skips part of the feed, and the layer cannot hand on what it never got.
    const MicListener server;
    {
        MicFeed feed(signal, false);
        feed.waitPlayed();
    }
    // The routine is slower than real time: wait until it has caught up with the whole feed.
    const int expected = breaksInCounter(server.samples()).counted - 2000;
    ASSERT_TRUE(eventually(
        [&] {
            std::lock_guard guard(capture.mutex);
            return breaksInCounter(capture.samples).counted >= expected;
        },
        30s));
    capture.stop();

    std::lock_guard guard(capture.mutex);
    const CounterBreaks heard = breaksInCounter(capture.samples);
    const CounterBreaks delivered = breaksInCounter(server.samples());
    EXPECT_GE(heard.counted, expected);
    // Every break the layer handed on, the server made too.
    for (const auto& at : heard.at) {
        EXPECT_NE(std::find(delivered.at.begin(), delivered.at.end(), at), delivered.at.end())
            << "the layer lost samples between " << at.first << " and " << at.second;
    }
    EXPECT_GE(delivered.counted, static_cast<int>(signal.size()) / 2)
        << "the rig delivered less than half of the feed";
    EXPECT_FALSE(capture.sawForeignHeader);
    // Every block but the one handed back by the reset was full.
    for (std::size_t i = 0; i + 1 < capture.blockSizes.size(); ++i) {
        ASSERT_EQ(capture.blockSizes[i], kBlockBytes) << "block " << i;
    }
}

TEST_F(WaveInTest, ResetHandsBackThePendingHeaderThenNothingMore) {
    WaveInTap capture;
    ASSERT_EQ(capture.open(server_), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return capture.blocks() >= 3; }, 10s));

    capture.stopping = true;
    const std::size_t before = capture.blocks();
    ASSERT_EQ(waveInReset(capture.device), MMSYSERR_NOERROR);
    const std::size_t afterReset = capture.blocks();
    // The queued header came back, done and out of the queue, before the reset returned.
    EXPECT_EQ(afterReset, before + 1);
    EXPECT_EQ(capture.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    {
        std::lock_guard guard(capture.mutex);
        EXPECT_EQ(capture.requeueFailures, 1) << "the stopped device must refuse the header";
    }
    // Stop is final: nothing can be queued or started, and nothing arrives.
    EXPECT_NE(waveInAddBuffer(capture.device, &capture.header, sizeof capture.header),
              MMSYSERR_NOERROR);
    EXPECT_NE(waveInStart(capture.device), MMSYSERR_NOERROR);
    // Watched for several block periods (32 ms each): no block may come.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(capture.blocks(), afterReset);

    EXPECT_EQ(waveInUnprepareHeader(capture.device, &capture.header, sizeof capture.header),
              MMSYSERR_NOERROR);
    EXPECT_EQ(capture.header.dwFlags & WHDR_PREPARED, 0u);
    const HWAVEIN stale = capture.device;
    EXPECT_EQ(waveInClose(stale), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(stale), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(stale), MMSYSERR_INVALHANDLE);
    capture.device = nullptr;
}

TEST_F(WaveInTest, OpenResetCloseManyTimes) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        WaveInTap capture;
        ASSERT_EQ(capture.open(server_), MMSYSERR_NOERROR);
        if (round % 4 == 1) {
            ASSERT_TRUE(eventually([&] { return capture.blocks() >= 1; }, 10s));
        }
        if (round % 4 == 3) {
            // Closing without a reset stops the device too.
            capture.stopping = true;
            EXPECT_EQ(waveInClose(capture.device), MMSYSERR_NOERROR);
            EXPECT_EQ(capture.header.dwFlags & WHDR_INQUEUE, 0u);
            capture.device = nullptr;
        } else {
            capture.stop();
        }
    }
}

TEST_F(WaveInTest, RefusesBadArguments) {
    HWAVEIN device = nullptr;
    const auto proc = WaveInTap::onNotice;
    WAVEFORMATEX badRate = kMonitorFormat;
    badRate.nAvgBytesPerSec = 1234;
    WAVEFORMATEX float32 = kMonitorFormat;
    float32.wFormatTag = 3;
    WAVEFORMATEX bits24 = kMonitorFormat;
    bits24.wBitsPerSample = 24;
    bits24.nBlockAlign = 3;
    bits24.nAvgBytesPerSec = 48000;
    const struct {
        const char* name;
        HWAVEIN* where;
        std::uint32_t id;
        const WAVEFORMATEX* format;
        WaveInProc proc;
        std::uint32_t flags;
        MMRESULT expected;
    } cases[] = {
        {"no place for the handle", nullptr, WAVE_MAPPER, &kMonitorFormat, proc, CALLBACK_FUNCTION,
         MMSYSERR_INVALPARAM},
        {"no format", &device, WAVE_MAPPER, nullptr, proc, CALLBACK_FUNCTION, MMSYSERR_INVALPARAM},
        {"no routine", &device, WAVE_MAPPER, &kMonitorFormat, nullptr, CALLBACK_FUNCTION,
         MMSYSERR_INVALPARAM},
        {"not a function callback", &device, WAVE_MAPPER, &kMonitorFormat, proc, 0,
         MMSYSERR_INVALPARAM},
        {"named device", &device, 7, &kMonitorFormat, proc, CALLBACK_FUNCTION,
         MMSYSERR_BADDEVICEID},
        {"inconsistent byte rate", &device, WAVE_MAPPER, &badRate, proc, CALLBACK_FUNCTION,
         WAVERR_BADFORMAT},
        {"float samples", &device, WAVE_MAPPER, &float32, proc, CALLBACK_FUNCTION,
         WAVERR_BADFORMAT},
        {"24-bit samples", &device, WAVE_MAPPER, &bits24, proc, CALLBACK_FUNCTION,
         WAVERR_BADFORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waveInOpen(server_, c.where, c.id, c.format, c.proc, 0, c.flags), c.expected);
        EXPECT_EQ(device, nullptr);
    }

    WaveInTap capture;
    ASSERT_EQ(waveInOpen(server_, &capture.device, WAVE_MAPPER, &kMonitorFormat, proc,
                         reinterpret_cast<std::uintptr_t>(&capture), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    WAVEHDR header{};
    header.lpData = capture.buffers[0].data();
    header.dwBufferLength = kBlockBytes;
    EXPECT_EQ(waveInAddBuffer(capture.device, &header, sizeof header), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInPrepareHeader(capture.device, &header, sizeof header - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInPrepareHeader(capture.device, nullptr, sizeof header), MMSYSERR_INVALPARAM);
    int notADevice = 0;
    EXPECT_EQ(waveInStart(reinterpret_cast<HWAVEIN>(&notADevice)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(capture.device), MMSYSERR_NOERROR);
    capture.device = nullptr;
}

} // namespace
} // namespace hc
