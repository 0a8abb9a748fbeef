#include "runtime/form/status_part_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

namespace hc {

namespace {

// Pixels a label adds around its text (margins, indent).
int frameOf(const QLabel& label) {
    const QMargins margins = label.contentsMargins();
    return margins.left() + margins.right() + 2 * label.margin() + 2;
}

// The head a part keeps whole: up to and with the first ": ", or the whole text without one.
qsizetype headLength(const QString& text) {
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    return colon < 0 ? text.size() : colon + 1;
}

} // namespace

StatusPartLabel::StatusPartLabel(QWidget* parent, StatusPartStyle style,
                                 std::function<void()> changed)
    : QLabel(parent), style_(std::move(style)), changed_(std::move(changed)) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    measure();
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
    if (text == whole_ && given_ >= 0) {
        return; // the live level repeats itself often; nothing to lay out or paint
    }
    whole_ = text;
    const StatusPartNeed before = need_;
    measure();
    if (need_.least != before.least || need_.whole != before.whole) {
        changed_(); // the bar lays out again and gives this part its width
    } else {
        shorten();
    }
}

void StatusPartLabel::setGivenWidth(int width) {
    given_ = width;
    setVisible(width > 0);
    shorten();
}

void StatusPartLabel::measure() {
    const QFontMetrics metrics = fontMetrics();
    const int frame = frameOf(*this);
    const int label = metrics.horizontalAdvance(style_.label);
    const int text = metrics.horizontalAdvance(whole_);
    const int head =
        style_.keepHead ? metrics.horizontalAdvance(whole_.left(headLength(whole_))) : 0;
    const int least = std::min(text, head + style_.leastEms * metrics.height());
    need_ = {.least = frame + label + least,
             .whole = frame + label + text,
             .share = style_.share,
             .priority = style_.priority};
    if (clicked_ && whole_.isEmpty()) {
        need_ = {.least = 0, .whole = 0, .share = 0, .priority = style_.priority};
    }
}

void StatusPartLabel::shorten() {
    if (given_ <= 0) {
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    const int room = given_ - frameOf(*this) - metrics.horizontalAdvance(style_.label);
    QString shown;
    if (metrics.horizontalAdvance(whole_) <= room) {
        shown = whole_;
    } else if (style_.keepHead) {
        const qsizetype head = headLength(whole_);
        const QString kept = whole_.left(head);
        shown = kept + metrics.elidedText(whole_.mid(head), style_.elide,
                                          room - metrics.horizontalAdvance(kept));
    } else {
        shown = metrics.elidedText(whole_, style_.elide, room);
    }
    setText(style_.label + shown);
    setToolTip(shown == whole_ ? QString() : wholeText());
}

void StatusPartLabel::setClick(std::function<void()> clicked) {
    clicked_ = std::move(clicked);
    setCursor(clicked_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    measure();
    changed_();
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
