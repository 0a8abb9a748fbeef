// The entry of every test executable. A test on a private virtual screen learns the screen's
// display number only when its fixture has started the server (the server picks a free number
// itself, so trees and rigs running side by side never collide): the fixture writes it to the
// file that HC_TEST_DISPLAY_FILE names, and DISPLAY is set from it here, before any test (or
// program the test starts) looks for a screen.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

// False, with a message, when the screen's fixture has not left its display number.
bool joinPrivateScreen() {
    const char* file = std::getenv("HC_TEST_DISPLAY_FILE");
    if (file == nullptr) {
        return true;
    }
    std::ifstream in(file);
    std::string number;
    if (!(in >> number) || number.empty()) {
        std::cerr << "no private screen: " << file
                  << " holds no display number (is the screen fixture running?)\n";
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does, to register each case) needs no screen.
    if (!GTEST_FLAG_GET(list_tests) && !joinPrivateScreen()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
