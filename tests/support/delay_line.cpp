// A delay line for the speaker rigs: copies 16-bit stereo frames from standard input to standard
// output, holding them back by a delay that can change while it runs. The delay, in
// milliseconds at 44100 Hz, is read from the file named by the first argument (a missing or
// empty file is 0) each time a block has been copied. A longer delay writes silence at once; a
// shorter one drops frames of the input. The line's own latency (the pipes and the streams around
// it) stays what it was when it started, so changes of the delay are exact differences.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr long kRateHz = 44100;
constexpr std::size_t kFrameBytes = 4;

long delayFrames(const char* path) {
    std::ifstream file(path);
    long ms = 0;
    file >> ms;
    return std::max(0L, ms) * kRateHz / 1000;
}

bool writeAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done <= 0) {
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: delay_line DELAY-FILE < frames > frames\n", stderr);
        return 2;
    }
    long current = 0; // frames of delay now in the stream
    long toDrop = 0;  // input frames still to leave out for a shorter delay
    std::array<std::uint8_t, 1024 * kFrameBytes> block{};
    std::size_t held = 0; // bytes of a partial frame kept from the last read
    for (;;) {
        const long wanted = delayFrames(argv[1]);
        if (wanted > current) {
            const std::vector<std::uint8_t> silence(
                static_cast<std::size_t>(wanted - current) * kFrameBytes, 0);
            if (!writeAll(silence.data(), silence.size())) {
                return 1;
            }
        } else if (wanted < current) {
            toDrop += current - wanted;
        }
        current = wanted;
        const ssize_t got = ::read(STDIN_FILENO, block.data() + held, block.size() - held);
        if (got <= 0) {
            return 0;
        }
        const std::size_t bytes = held + static_cast<std::size_t>(got);
        const std::size_t frames = bytes / kFrameBytes;
        const auto dropped =
            static_cast<std::size_t>(std::min<long>(toDrop, static_cast<long>(frames)));
        toDrop -= static_cast<long>(dropped);
        if (!writeAll(block.data() + dropped * kFrameBytes, (frames - dropped) * kFrameBytes)) {
            return 1;
        }
        held = bytes - frames * kFrameBytes;
        std::copy_n(block.data() + frames * kFrameBytes, held, block.data());
    }
}
