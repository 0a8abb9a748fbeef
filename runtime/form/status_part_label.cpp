#include "runtime/form/status_part_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

namespace hc {

StatusPartLabel::StatusPartLabel(QWidget* parent, int maxWidth) : QLabel(parent) {
    setMaximumWidth(maxWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Called by a posting thread with the post's lock held: it only posts a bare event, which
    // Qt discards if the label has gone by then. The destructor removes the request under the
    // same lock, so `this` is alive whenever it runs. The text itself crosses under the post's
    // own lock, which ThreadSanitizer sees.
    post_->setShowRequest([this] { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); });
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
    if (clicked_) {
        setVisible(!text.isEmpty());
    }
}

void StatusPartLabel::setClick(std::function<void()> clicked) {
    clicked_ = std::move(clicked);
    setCursor(clicked_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setVisible(!clicked_ || !whole_.isEmpty());
}

void StatusPartLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (clicked_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        event->accept();
        // A copy: the handler may set another one.
        const std::function<void()> clicked = clicked_;
        clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void StatusPartLabel::customEvent(QEvent* /*event*/) {
    showPosted();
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
