/*
 * Hands the arguments to runProgram and returns its exit status.
 */
#include "app/main_window.h"

int main(int argc, char** argv) {
    return hc::runProgram(argc, argv);
}
