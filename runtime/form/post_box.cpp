/*
 * Work from any thread is queued under the mutex, with at most one drain event on its way at a
 * time; the GUI thread's customEvent takes the whole queue and runs it in posting order.
 */
#include "runtime/form/post_box.h"

#include <QCoreApplication>
#include <QEvent>

namespace hc {

void PostBox::post(std::function<void()> work) {
    const std::scoped_lock lock(mutex_);
    queue_.push_back(std::move(work));
    if (!eventPending_) {
        eventPending_ = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
}

void PostBox::customEvent(QEvent* /*event*/) {
    std::vector<std::function<void()>> work;
    {
        const std::scoped_lock lock(mutex_);
        // Running the work outside the lock lets it call post without deadlocking on mutex_; since
        // eventPending_ is cleared here, such work lands in a fresh queue and gets a new event.
        work.swap(queue_);
        eventPending_ = false;
    }
    for (const std::function<void()>& run : work) {
        run();
    }
}

} // namespace hc
