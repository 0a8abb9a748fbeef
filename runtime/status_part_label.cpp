#include "runtime/status_part_label.h"

#include <QTimer>

namespace hc {

StatusPartLabel::StatusPartLabel(QWidget* parent, int maxWidth) : QLabel(parent) {
    setMaximumWidth(maxWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Called by a posting thread with the post's lock held: it only posts. The destructor removes
    // it under the same lock, so `this` is alive whenever it runs, and Qt discards a posted call
    // whose context object has gone. The functor holds a bare pointer: nothing it carries can be
    // released on the wrong thread.
    post_->setShowRequest([this] {
        QMetaObject::invokeMethod(
            this, [this] { showPosted(); }, Qt::QueuedConnection);
    });
}

StatusPartLabel::~StatusPartLabel() {
    post_->setShowRequest({});
}

void StatusPartLabel::showText(const QString& text) {
    whole_ = text;
    const QMargins margins = contentsMargins();
    const int room = maximumWidth() - margins.left() - margins.right() - 2 * margin();
    const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, room);
    setText(shown);
    setToolTip(shown == text ? QString() : text);
}

void StatusPartLabel::showPosted() {
    if (const std::optional<std::string> text = post_->take()) {
        showText(QString::fromStdString(*text));
    }
    const std::chrono::milliseconds held = post_->holdRemaining();
    if (held.count() > 0) {
        // Posts made during the hold asked for nothing; this brings the newest of them on.
        QTimer::singleShot(held, this, [this] { showPosted(); });
    }
}

} // namespace hc
