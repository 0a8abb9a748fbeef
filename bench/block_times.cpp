// Reads standard input in blocks of a given size and prints, for every whole block, the monotonic
// time in microseconds at which its last byte arrived: the block period of a plain capture, e.g.
//   parec ... --latency=1024 | block_times 1024
// Usage: block_times BLOCK-BYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const long size = argc > 1 ? std::atol(argv[1]) : 0;
    if (size <= 0) {
        std::fprintf(stderr, "usage: %s BLOCK-BYTES\n", argv[0]);
        return 2;
    }
    std::vector<char> block(static_cast<std::size_t>(size));
    std::size_t have = 0;
    for (;;) {
        // Never more than the rest of the block, so a block is timed when its own last byte comes.
        const ssize_t got = ::read(STDIN_FILENO, block.data() + have, block.size() - have);
        if (got <= 0) {
            return 0;
        }
        have += static_cast<std::size_t>(got);
        if (have == block.size()) {
            have = 0;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("%lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
            std::fflush(stdout);
        }
    }
}
