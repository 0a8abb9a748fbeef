#pragma once
// What a fuzz target checks beyond memory errors: a broken promise aborts, which libFuzzer reports
// as a crash and keeps the input that did it.
#include <cstdlib>

namespace hc::fuzz {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace hc::fuzz
