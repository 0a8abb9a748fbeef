// A delay line for the speaker rigs: records 16-bit stereo at 44100 Hz from a source and plays it
// on a sink, held back by a delay that can change while it runs. The delay, in milliseconds, is
// read from the file named by the third argument (a missing or empty file is 0) after each block
// of about 10 ms. A longer delay writes silence at once; a shorter one drops frames of the input.
//
// The line's own latency never changes while it runs: its playback is started with no
// prebuffer, so the server's read index goes on with the clock even when the line falls behind
// (a busy machine), and what comes too late is dropped by the server instead of pushing all that
// follows later. Frame k of the recording is always written at frame k + delay + kLeadFrames of
// the playback, so it plays a fixed time after it was recorded; kLeadFrames of silence ahead of
// it cover the line's stalls, and a stall longer than that costs a stretch of sound, not the
// latency.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <vector>

namespace {

constexpr std::uint32_t kRateHz = 44100;
constexpr std::size_t kFrameBytes = 4;
constexpr std::size_t kBlockFrames = kRateHz / 100;              // 10 ms
constexpr std::size_t kLeadFrames = kRateHz * 3 / 20;            // 150 ms
constexpr std::uint32_t kQueueBytes = kRateHz * kFrameBytes * 2; // room for 2 s ahead

long delayFrames(const char* path) {
    std::ifstream file(path);
    long ms = 0;
    file >> ms;
    return std::max(0L, ms) * static_cast<long>(kRateHz) / 1000;
}

bool writeSilence(pa_simple* play, std::size_t frames, int* error) {
    const std::vector<std::uint8_t> silence(frames * kFrameBytes, 0);
    return silence.empty() || pa_simple_write(play, silence.data(), silence.size(), error) == 0;
}

int fail(const char* what, int error) {
    std::fprintf(stderr, "delay_line: %s: %s\n", what, pa_strerror(error));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: delay_line SOURCE SINK DELAY-FILE\n", stderr);
        return 2;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRateHz, 2};
    pa_buffer_attr recordAttr{};
    recordAttr.maxlength = static_cast<std::uint32_t>(-1);
    recordAttr.fragsize = static_cast<std::uint32_t>(kBlockFrames * kFrameBytes);
    pa_buffer_attr playAttr{};
    playAttr.maxlength = static_cast<std::uint32_t>(-1);
    playAttr.tlength = kQueueBytes;
    playAttr.prebuf = 0;
    playAttr.minreq = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* record = pa_simple_new(nullptr, "hc delay line", PA_STREAM_RECORD, argv[1],
                                      "delay line in", &spec, nullptr, &recordAttr, &error);
    if (record == nullptr) {
        return fail("cannot record", error);
    }
    pa_simple* play = pa_simple_new(nullptr, "hc delay line", PA_STREAM_PLAYBACK, argv[2],
                                    "delay line out", &spec, nullptr, &playAttr, &error);
    if (play == nullptr) {
        pa_simple_free(record);
        return fail("cannot play", error);
    }
    int status = 0;
    long current = 0; // frames of delay now in the stream
    long toDrop = 0;  // input frames still to leave out for a shorter delay
    std::vector<std::uint8_t> block(kBlockFrames * kFrameBytes);
    if (!writeSilence(play, kLeadFrames, &error)) {
        status = fail("cannot play", error);
    }
    while (status == 0) {
        const long wanted = delayFrames(argv[3]);
        if (wanted > current &&
            !writeSilence(play, static_cast<std::size_t>(wanted - current), &error)) {
            status = fail("cannot play", error);
            break;
        }
        if (wanted < current) {
            toDrop += current - wanted;
        }
        current = wanted;
        if (pa_simple_read(record, block.data(), block.size(), &error) < 0) {
            status = fail("cannot record", error);
            break;
        }
        const auto dropped =
            static_cast<std::size_t>(std::min<long>(toDrop, static_cast<long>(kBlockFrames)));
        toDrop -= static_cast<long>(dropped);
        if (dropped < kBlockFrames &&
            pa_simple_write(play, block.data() + dropped * kFrameBytes,
                            (kBlockFrames - dropped) * kFrameBytes, &error) < 0) {
            status = fail("cannot play", error);
        }
    }
    pa_simple_free(play);
    pa_simple_free(record);
    return status;
}
