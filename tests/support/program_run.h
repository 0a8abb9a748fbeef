#pragma once
// The real program run from a test by a shell command line: its standard output and exit status.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace hc::testing {

struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit by itself
    std::string out;
};

inline ProgramRun runCommand(const std::string& command) {
    ProgramRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        run.out += chunk.data();
    }
    const int wait = ::pclose(pipe);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return run;
}

} // namespace hc::testing
