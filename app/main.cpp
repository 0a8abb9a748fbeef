#include "app/check.h"
#include "app/main_window.h"
#include "runtime/command_line.h"

int main(int argc, char** argv) {
    // The check runs without a window; everything else opens one, as it always has.
    if (hc::commandLineMentions(argc, argv, "check")) {
        return hc::runCheck(argc, argv);
    }
    return hc::runProgram(argc, argv);
}
