#pragma once
// A line of text handed to the GUI thread from any thread: the newest text wins, and however
// often it is posted, at most one request to show it waits on the GUI thread at a time. A text
// can also be held for a while (a result the user should read), during which posts are kept but
// not shown; once the hold ends, the newest post shows.
//
// Threads: post() and hold() from any thread. The show request is installed and removed by the
// GUI side under the same mutex post() calls it under, so it never runs once removed; it must
// only post (never show inline). take() and holdRemaining() belong to the GUI side.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace hc {

class TextPost {
public:
    using Clock = std::chrono::steady_clock;

    void post(std::string text);
    void hold(std::string text, std::chrono::milliseconds duration);

    void setShowRequest(std::function<void()> request);
    // What to show now (the held text while a hold lasts, else the newest post); nullopt when
    // nothing was ever posted. Clears the pending request, so the next post asks again.
    std::optional<std::string> take();
    // Time left of the hold; zero when none.
    std::chrono::milliseconds holdRemaining() const;

private:
    void requestLocked();

    mutable std::mutex mutex_;
    std::optional<std::string> latest_;
    std::string held_;
    Clock::time_point heldUntil_{};
    bool pending_ = false;
    std::function<void()> request_;
};

} // namespace hc
