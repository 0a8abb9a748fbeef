/*
 * Works the test's X display on behalf of ProgramOnScreen. The constructor opens a display
 * connection, installs an error handler that passes over vanished windows, subscribes to the
 * root's substructure events, and only then spawns the program with a merged environment. Later
 * calls find the program's windows by _NET_WM_PID and a title fragment, and grab root-window
 * pixels into an Image. They also fake pointer and key input with XTest relative to a window's
 * client origin, send WM_DELETE_WINDOW, and poll for popups, window removal or process exit. The
 * destructor kills and reaps the child unless waitForExit has already reaped it.
 */
#include "tests/support/screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>

// The test process's own environment, copied into the child's at construction.
extern char** environ;

namespace hc::test {

// One display connection per ProgramOnScreen, held by raw pointer. It is created in the
// constructor and deleted in the destructor, or right away when XOpenDisplay fails.
struct ProgramOnScreen::Connection {
    ::Display* display = nullptr;
    ::Window root = 0;
};

namespace {

// A window listed a moment ago may be gone by the time it is asked about (a message box the test
// has just closed): that answer is "no such window", not a reason for Xlib's default handler to
// end the test process. Every other error still does.
int ignoreVanishedWindows(::Display* display, XErrorEvent* error) {
    // Returning here lets the failed request report failure, such as a zero status or no property.
    // Callers read that failure as the window being gone.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        return 0;
    }
    std::array<char, 256> text{};
    XGetErrorText(display, error->error_code, text.data(), static_cast<int>(text.size()));
    std::fprintf(stderr, "X error: %s (request %d)\n", text.data(), error->request_code);
    // Any other X error prints its text and request code and ends the process.
    std::abort();
}

std::string windowTitle(::Display* display, ::Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Reads up to 1024 32-bit units of _NET_WM_NAME as UTF8_STRING; count is in bytes because the
    // format is 8. A window without the property gets an empty title, which contains no non-empty
    // titlePart.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return title;
}

long windowPid(::Display* display, ::Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        // Xlib hands back 32-bit format items as C longs, so the value is read as a long. Windows
        // without a pid give -1, which never equals a spawned child's pid.
        pid = *reinterpret_cast<const long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

} // namespace

ProgramOnScreen::ProgramOnScreen(const std::string& program,
                                 const std::vector<std::string>& extraEnvironment,
                                 const std::vector<std::string>& arguments)
    : connection_(new Connection) {
    // Xlib keeps a single error handler for the whole process, so this also covers every other
    // display connection in the test.
    XSetErrorHandler(ignoreVanishedWindows);
    connection_->display = XOpenDisplay(nullptr);
    if (connection_->display == nullptr) {
        // A throwing constructor runs no destructor, so the Connection has to be freed here.
        delete connection_;
        throw std::runtime_error("no X display (is DISPLAY set to the test screen?)");
    }
    connection_->root = DefaultRootWindow(connection_->display);
    // Watch windows appear before the program starts, so no map is missed.
    XSelectInput(connection_->display, connection_->root, SubstructureNotifyMask);
    // XSync makes the server apply the event selection before the spawn, so the program's first
    // MapNotify is sure to be queued.
    XSync(connection_->display, False);

    // The extra entries replace inherited ones of the same name: the first one of a name wins.
    const auto nameOf = [](std::string_view entry) {
        return entry.substr(0, entry.find('='));
    };
    // Extra entries come first, followed by inherited ones whose name no extra entry uses. For
    // example, extras {"HC_X=1"} with inherited HC_X=0 and PATH give HC_X=1 and PATH. An entry
    // without '=' is compared as a whole.
    std::vector<std::string> environment(extraEnvironment.begin(), extraEnvironment.end());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view inherited(*entry);
        const bool replaced = std::any_of(
            extraEnvironment.begin(), extraEnvironment.end(),
            [&](const std::string& extra) { return nameOf(extra) == nameOf(inherited); });
        if (!replaced) {
            environment.emplace_back(inherited);
        }
    }
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    // envp and argv point into the environment and words strings, which stay alive until the
    // constructor returns and so outlive posix_spawn.
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    started_ = Clock::now();
    // posix_spawn does not search PATH, so program must be a path to the executable.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

ProgramOnScreen::~ProgramOnScreen() {
    // A pid already reaped by waitForExit is not signalled, since that number may by then belong
    // to another process.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    XCloseDisplay(connection_->display);
    delete connection_;
}

std::optional<unsigned long> ProgramOnScreen::waitForWindow(const std::string& titlePart,
                                                            std::chrono::milliseconds timeout) {
    ::Display* display = connection_->display;
    const auto deadline = Clock::now() + timeout;
    // A window counts only when both its pid and its title fragment match.
    const auto isOurs = [&](::Window window) {
        return windowPid(display, window) == pid_ &&
               windowTitle(display, window).find(titlePart) != std::string::npos;
    };
    // Under a window manager the top-level window is a frame of the manager's holding the
    // program's window: that one is returned.
    ::Window framed = 0;
    // Checks the window itself, then its direct children one level down. The match is left in
    // framed for the caller, so a frame yields the program's own window.
    const auto matches = [&](::Window window) {
        framed = 0;
        if (isOurs(window)) {
            framed = window;
            return true;
        }
        ::Window rootReturn = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && framed == 0; ++i) {
                if (isOurs(children[i])) {
                    framed = children[i];
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        return framed != 0;
    };
    // A window mapped before this call was already reported: look at what is on screen first.
    ::Window rootReturn = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // Viewable top-level windows are scanned first, because a window mapped before this call will
    // send no further MapNotify.
    if (XQueryTree(display, connection_->root, &rootReturn, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && matches(children[i])) {
                const ::Window found = framed;
                XFree(children);
                mapped_ = Clock::now();
                return found;
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    while (Clock::now() < deadline) {
        // All queued events are drained. Anything other than a matching MapNotify is discarded.
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == MapNotify && matches(event.xmap.window)) {
                mapped_ = Clock::now();
                return framed;
            }
        }
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Waits for more X traffic for between 1 and 50 ms, so the deadline is rechecked at least
        // every 50 ms; with 30 ms left, it waits up to 30 ms.
        poll(&descriptor, 1, static_cast<int>(std::max<long>(1, std::min<long>(left.count(), 50))));
    }
    return std::nullopt;
}

ScreenRect ProgramOnScreen::clientRect(unsigned long window) const {
    ::Display* display = connection_->display;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // Translating the window's (0, 0) to root coordinates gives the screen position of its client
    // area's top-left corner, the origin for every click, drag and grab.
    XTranslateCoordinates(display, window, connection_->root, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

ScreenRect ProgramOnScreen::screenRect() const {
    ::Display* display = connection_->display;
    const int screen = DefaultScreen(display);
    return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

Image ProgramOnScreen::grab(const ScreenRect& area) const {
    ::Display* display = connection_->display;
    XImage* shot =
        XGetImage(display, connection_->root, area.x, area.y, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    Image image(area.width, area.height);
    if (shot == nullptr) {
        // A failed grab still returns an image of the requested size, with pixels left as Image
        // constructs them.
        return image;
    }
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // Each pixel is split as 0xRRGGBB, so 0xFFFF00 becomes rgb(255, 255, 0).
            image.at(x, y) = rgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    }
    XDestroyImage(shot);
    return image;
}

void ProgramOnScreen::clickWith(unsigned button, unsigned long window, int x, int y) const {
    ::Display* display = connection_->display;
    const ScreenRect client = clientRect(window);
    // The motion uses absolute root coordinates, with -1 for the current screen. A press and a
    // release at the same point then make one click.
    XTestFakeMotionEvent(display, -1, client.x + x, client.y + y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
}

void ProgramOnScreen::click(unsigned long window, int x, int y) const {
    clickWith(1, window, x, y);
}

void ProgramOnScreen::rightClick(unsigned long window, int x, int y) const {
    clickWith(3, window, x, y);
}

void ProgramOnScreen::pressKey(const std::string& keysym) const {
    ::Display* display = connection_->display;
    std::vector<KeyCode> codes;
    // Splits on '+', so "Control_L+s" gives two key codes. An empty string, or an empty name
    // between separators, finds no keysym and throws.
    for (std::size_t start = 0; start <= keysym.size();) {
        const std::size_t end = std::min(keysym.find('+', start), keysym.size());
        const std::string name = keysym.substr(start, end - start);
        const KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol) {
            throw std::runtime_error("no X key named \"" + name + "\"");
        }
        codes.push_back(XKeysymToKeycode(display, sym));
        start = end + 1;
    }
    // Keys are pressed in order and released in reverse, so the keys named first, such as
    // modifiers, stay held around the later ones.
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    }
    XFlush(display);
}

bool ProgramOnScreen::waitForPopup(bool shown, std::chrono::milliseconds timeout) const {
    // A window that goes between listing it and asking about it is no error: the handler set
    // at construction passes over vanished windows.
    ::Display* display = connection_->display;
    const auto deadline = Clock::now() + timeout;
    const auto popupShown = [&] {
        ::Window rootReturn = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (XQueryTree(display, connection_->root, &rootReturn, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes{};
                // A popup here means a viewable override-redirect window larger than 8 px each way
                // and owned by the program. Smaller ones are passed over.
                found = XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                        attributes.map_state == IsViewable &&
                        attributes.override_redirect != False && attributes.width > 8 &&
                        attributes.height > 8 && windowPid(display, children[i]) == pid_;
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        return found;
    };
    while (true) {
        // The state is checked before the deadline, so a zero timeout still looks once. Waiting
        // for false returns at once when no popup is up.
        if (popupShown() == shown) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ProgramOnScreen::drag(unsigned long window, int fromX, int fromY, int toX, int toY) const {
    ::Display* display = connection_->display;
    const ScreenRect client = clientRect(window);
    XTestFakeMotionEvent(display, -1, client.x + fromX, client.y + fromY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // Eight intermediate motions follow the path. For example, (0, 0) to (80, 40) passes (10, 5),
    // (20, 10) and so on, and the last step lands exactly on the target.
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        XTestFakeMotionEvent(display, -1, client.x + fromX + (toX - fromX) * step / kSteps,
                             client.y + fromY + (toY - fromY) * step / kSteps, CurrentTime);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

unsigned long ProgramOnScreen::cover(const ScreenRect& area, Color color) const {
    ::Display* display = connection_->display;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True; // placed where asked, no window manager involved
    // Packs the colour as 0xRRGGBB, mirroring how grab unpacks pixels.
    attributes.background_pixel = (static_cast<unsigned long>(redOf(color)) << 16) |
                                  (static_cast<unsigned long>(greenOf(color)) << 8) | blueOf(color);
    const ::Window cover =
        XCreateWindow(display, connection_->root, area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    // The sync puts the cover on screen and on top before the call returns. The returned id is
    // what uncover takes.
    XSync(display, False);
    return cover;
}

void ProgramOnScreen::uncover(unsigned long cover) const {
    ::Display* display = connection_->display;
    XDestroyWindow(display, cover);
    // Syncing makes the area show what lies underneath before the next grab.
    XSync(display, False);
}

void ProgramOnScreen::close(unsigned long window) const {
    ::Display* display = connection_->display;
    XEvent event{};
    // Asks the window to close the way a window manager's close button does. The program decides
    // what happens, and nothing here waits; waitForWindowGone does that.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

bool ProgramOnScreen::waitForWindowGone(unsigned long window,
                                        std::chrono::milliseconds timeout) const {
    ::Display* display = connection_->display;
    const auto deadline = Clock::now() + timeout;
    // Under a window manager the window sits in a frame of the manager's; what the user sees
    // goes when that goes. A destroyed window fails each query (the error handler passes over
    // it).
    ::Window shown = window;
    // Climbs parents until the child of the root, so shown ends up as the manager's frame, or as
    // the window itself without one. A failed query means the window is already destroyed.
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, shown, &root, &parent, &children, &count) == 0) {
            return true;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            break;
        }
        shown = parent;
    }
    do {
        XWindowAttributes attributes{};
        // The window counts as gone once either it or its frame fails the query or stops being
        // viewable. The do-while makes even a zero timeout check once.
        if (XGetWindowAttributes(display, window, &attributes) == 0 ||
            attributes.map_state != IsViewable ||
            XGetWindowAttributes(display, shown, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < deadline);
    return false;
}

std::optional<int> ProgramOnScreen::waitForExit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + timeout;
    do {
        int status = 0;
        // WNOHANG makes this a poll. A normal exit gives its code and a signal gives 128 plus its
        // number, so SIGKILL (9) gives 137.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            return 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

} // namespace hc::test
