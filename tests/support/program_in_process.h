#pragma once
// The runtimes and the state put together the way the program's entry does, for tests that drive
// the real main window in-process (on the offscreen platform). Nothing is loaded yet: a test
// registers its exit routine or watchers first and then calls loadMainWindow(program). As a base
// class it is built before, and torn down after, whatever a derived class or fixture adds.
#include "runtime/form/form_runtime.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_record.h"
#include "state/program.h"

#include <chrono>
#include <functional>

namespace hc::test {

// Handles the GUI thread's events, 20 ms at a time, until `done` holds or `limit` has passed;
// returns done(). What a test waits for in-process usually needs the GUI thread to get there.
inline bool eventuallyWithEvents(FormRuntime& form, const std::function<bool()>& done,
                                 std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        form.delayWithEvents(20);
    }
    return true;
}

class ProgramInProcess {
public:
    ProgramInProcess() = default;
    ProgramInProcess(const ProgramInProcess&) = delete;
    ProgramInProcess& operator=(const ProgramInProcess&) = delete;

    FormRuntime form{argc_, argv_};
    SoundServer sound;
    MediaRuntime media{sound};
    WaveRecord recorder{sound};
    Program program{form, sound, media, recorder, buildAppState()};

private:
    // The application keeps a reference to these for as long as it lives.
    static inline int argc_ = 1;
    static inline char arg0_[] = "headset-check-test";
    static inline char* argv_[] = {arg0_, nullptr};
};

} // namespace hc::test
