// The program as shipped, with one addition for measuring: the monotonic time in microseconds at
// which every block of the live monitor is handed to the displays goes to BLOCK-TIMES-FILE, one
// a line (scripts/measure-monitor takes the block period from it). The rest of the arguments go
// to the program as they would to headset-check.
// Usage: measured_program BLOCK-TIMES-FILE [toolkit options]
#include "app/main_window.h"
#include "monitor/capture.h"
#include "monitor/displays.h"

#include <chrono>
#include <cstdio>
#include <span>
#include <vector>

namespace {

// Written only by the capture thread once the program runs; opened before it starts.
std::FILE* blockTimes = nullptr;

// Notes the time first, so that drawing the block does not shift it.
void noteAndDraw(hc::AppState& state, std::span<const std::uint8_t> block) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(
        blockTimes, "%lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    hc::drawBlock(state, block);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BLOCK-TIMES-FILE [toolkit options]\n", argv[0]);
        return 2;
    }
    blockTimes = std::fopen(argv[1], "w");
    if (blockTimes == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // Line-buffered, so a reader sees every block's line as soon as it is written.
    std::setvbuf(blockTimes, nullptr, _IOLBF, 64);
    // The toolkit keeps argc and argv for the program's life; these live as long as main.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    int count = argc - 1;
    const int code = hc::runProgram(count, args.data(), hc::captureNotice<noteAndDraw>);
    // The capture has stopped by now; nothing writes to the file any more.
    std::fclose(blockTimes);
    return code;
}
