#include "runtime/form/text_post.h"

namespace hc {

void TextPost::post(std::string text) {
    std::lock_guard lock(mutex_);
    latest_ = std::move(text);
    // While a hold lasts the GUI side comes back by itself when it ends.
    if (Clock::now() >= heldUntil_) {
        requestLocked();
    }
}

void TextPost::hold(std::string text, std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    held_ = std::move(text);
    heldUntil_ = Clock::now() + duration;
    requestLocked();
}

void TextPost::setShowRequest(std::function<void()> request) {
    std::lock_guard lock(mutex_);
    request_ = std::move(request);
    pending_ = false;
}

std::optional<std::string> TextPost::take() {
    std::lock_guard lock(mutex_);
    pending_ = false;
    if (Clock::now() < heldUntil_) {
        return held_;
    }
    return latest_;
}

std::chrono::milliseconds TextPost::holdRemaining() const {
    std::lock_guard lock(mutex_);
    const Clock::duration left = heldUntil_ - Clock::now();
    if (left <= Clock::duration::zero()) {
        return std::chrono::milliseconds::zero();
    }
    // Rounded up, so a timer set to it fires once the hold is over, not just before.
    return std::chrono::ceil<std::chrono::milliseconds>(left);
}

void TextPost::requestLocked() {
    if (!pending_ && request_) {
        pending_ = true;
        request_();
    }
}

} // namespace hc
