#include "runtime/form/toolkit_start.h"

#include "runtime/language/text.h"

#include <QString>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace hc {

namespace {

// Standard error while the toolkit starts: whatever is written to it (the toolkit's own messages,
// and the display libraries', which write there directly) goes to a memory file until it is known
// whether the start succeeded.
class HeldStandardError {
public:
    HeldStandardError() {
        std::fflush(stderr);
        held_ = ::memfd_create("toolkit-start", MFD_CLOEXEC);
        saved_ = held_ >= 0 ? ::dup(STDERR_FILENO) : -1;
        if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
            closeAll(); // nothing held: standard error stays as it was
        }
    }
    ~HeldStandardError() { release(true); }
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;

    // Standard error as it was, with what was held passed on (`passOn`) or dropped.
    void release(bool passOn) {
        if (saved_ < 0) {
            return;
        }
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        if (passOn && ::lseek(held_, 0, SEEK_SET) == 0) {
            std::array<char, 4096> chunk{};
            ssize_t n = 0;
            while ((n = ::read(held_, chunk.data(), chunk.size())) > 0) {
                if (::write(STDERR_FILENO, chunk.data(), static_cast<std::size_t>(n)) != n) {
                    break;
                }
            }
        }
        closeAll();
    }

private:
    void closeAll() {
        for (int* fd : {&held_, &saved_}) {
            if (*fd >= 0) {
                ::close(*fd);
            }
            *fd = -1;
        }
    }

    int held_ = -1;
    int saved_ = -1;
};

// The start under way. Messages may come from any thread, even one that fetched the handler just
// before the start ended: the state is behind one mutex, and `start` is set only during a start.
struct Start {
    std::string noScreenLine;
    HeldStandardError* standardError;
};

std::mutex startMutex;
Start* start = nullptr;
QtMessageHandler previousHandler = nullptr;

void duringStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::unique_lock lock(startMutex);
    if (start != nullptr && type == QtFatalMsg) {
        // The only fatal message while the application is constructed is the platform's "no
        // platform could be initialised", after which Qt would abort.
        start->standardError->release(false);
        std::fputs(start->noScreenLine.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QtMessageHandler previous = previousHandler;
    lock.unlock();
    previous(type, context, text);
}

std::string displayVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(name) + "=" + value : std::string();
}

} // namespace

std::string missingScreen() {
    const std::string x11 = displayVariable("DISPLAY");
    const std::string wayland = displayVariable("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) {
        return HC_TR("FormRuntime", "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    return x11.empty() || wayland.empty()
               ? withArgs(HC_TR("FormRuntime", "cannot open the display %1"),
                          {x11.empty() ? wayland : x11})
               : withArgs(HC_TR("FormRuntime", "cannot open the display %1 or %2"), {x11, wayland});
}

std::unique_ptr<QApplication> startToolkit(int& argc, char** argv,
                                           const std::string& noScreenLine) {
    HeldStandardError standardError;
    Start current{noScreenLine, &standardError};
    {
        std::lock_guard lock(startMutex);
        start = &current;
        previousHandler = qInstallMessageHandler(duringStart);
    }
    auto application = std::make_unique<QApplication>(argc, argv);
    {
        std::lock_guard lock(startMutex);
        start = nullptr;
        qInstallMessageHandler(previousHandler);
    }
    standardError.release(true);
    return application;
}

} // namespace hc
