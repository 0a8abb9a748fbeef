#pragma once
// Work handed to the GUI thread from any thread, run there in the order it was posted.
//
// The work waits in a queue of our own under a std::mutex, and a bare event tells the GUI thread
// to drain it: the hand-off is ordered by a lock that ThreadSanitizer sees, where a functor
// queued through Qt would be ordered only by Qt's own locks, which the tool cannot see.
#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

namespace hc {

class PostBox : public QObject {
public:
    // Any thread. Work posted after the box is gone is never run; the box must outlive posts.
    void post(std::function<void()> work);

protected:
    void customEvent(QEvent* event) override;

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    bool eventPending_ = false; // an event to drain the queue is on its way
};

} // namespace hc
