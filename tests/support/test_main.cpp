// The entry of every test executable. Two things happen before any test runs:
//
// The desktop session the tests were started from is left behind. Whatever leads a program to
// that session's screen, session bus, sound server or toolkit settings (the variables that
// tests/fixtures/desktop-variables lists) is dropped, except what the test's own environment
// sets: HC_TEST_OWN_ENV names those (CTest sets it with the rest of the test's environment).
// A test, and every program it starts, then reaches only its private rigs.
//
// A test on a private virtual screen joins it. It learns the screen's display number only when
// its fixture has started the server (the server picks a free number itself, so trees and rigs
// running side by side never collide): the fixture writes it to the file that
// HC_TEST_DISPLAY_FILE names, and DISPLAY is set from it here.
#include <cstdlib>
#include <fnmatch.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(HC_DESKTOP_VARIABLES)
#error "the target defines HC_DESKTOP_VARIABLES (the list of the desktop session's variables)"
#endif

extern char** environ;

namespace {

// False, with a message, when the list of the desktop's variables cannot be read.
bool leaveDesktopSession() {
    std::ifstream list(HC_DESKTOP_VARIABLES);
    if (!list) {
        std::cerr << "cannot read " << HC_DESKTOP_VARIABLES
                  << ": the tests would run inside the desktop session they were started from\n";
        return false;
    }
    std::vector<std::string> patterns;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.front() != '#') {
            patterns.push_back(line);
        }
    }
    std::set<std::string> own;
    if (const char* names = std::getenv("HC_TEST_OWN_ENV")) {
        std::istringstream in(names);
        for (std::string name; std::getline(in, name, ',');) {
            own.insert(name);
        }
    }
    std::vector<std::string> dropped;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (own.contains(name)) {
            continue;
        }
        for (const std::string& pattern : patterns) {
            if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) {
                dropped.push_back(name);
                break;
            }
        }
    }
    // Not while walking environ: unsetenv moves its entries.
    for (const std::string& name : dropped) {
        ::unsetenv(name.c_str());
    }
    return true;
}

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
    if (!leaveDesktopSession()) {
        return 1;
    }
    // Listing the tests (CTest does, to register each case) needs no screen.
    if (!GTEST_FLAG_GET(list_tests) && !joinPrivateScreen()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
