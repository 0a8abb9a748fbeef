/*
 * Draws a transparent label from a cached picture and turns a reported left-button release into
 * classic key-state bits for the handler. paintEvent redraws the cache only when text, size or
 * device pixel ratio differ from it. changeEvent empties the cache, so a font, palette, style or
 * enabled change also forces a redraw.
 */
#include "runtime/form/trans_label_widget.h"

#include <QPainter>

namespace hc {

TransLabelWidget::TransLabelWidget(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TransLabelWidget::reportRelease(QPoint at, Qt::MouseButtons held,
                                     Qt::KeyboardModifiers modifiers) const {
    if (!onRelease_) {
        return;
    }
    // Each flag adds its bit: shift and control held give 4 | 8 = 12. The left bit is usually
    // clear, since the state is taken after the release.
    int keys = 0;
    keys |= held.testFlag(Qt::LeftButton) ? 1 : 0;
    keys |= held.testFlag(Qt::RightButton) ? 2 : 0;
    keys |= modifiers.testFlag(Qt::ShiftModifier) ? 4 : 0;
    keys |= modifiers.testFlag(Qt::ControlModifier) ? 8 : 0;
    keys |= held.testFlag(Qt::MiddleButton) ? 16 : 0;
    onRelease_(at.x(), at.y(), keys);
}

void TransLabelWidget::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    if (drawn_.isNull() || drawnText_ != text() || drawn_.devicePixelRatio() != ratio ||
        drawn_.deviceIndependentSize().toSize() != size()) {
        drawn_ = drawText(ratio);
        drawnText_ = text();
    }
    QPainter(this).drawPixmap(0, 0, drawn_);
}

void TransLabelWidget::changeEvent(QEvent* event) {
    // An empty picture fails paintEvent's isNull check, which catches changes that its text and
    // size comparison cannot see.
    drawn_ = QPixmap();
    QLabel::changeEvent(event);
}

QPixmap TransLabelWidget::drawText(qreal ratio) const {
    // Size is in device pixels: a 100x20 label at ratio 2 gets 200x40, and setDevicePixelRatio
    // makes it paint as 100x20.
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // A hidden twin with the same settings draws the text exactly as this label would.
    QLabel twin(text());
    twin.setFont(font());
    twin.setPalette(palette());
    twin.setAlignment(alignment());
    twin.setTextFormat(textFormat());
    twin.setWordWrap(wordWrap());
    twin.setMargin(margin());
    twin.setIndent(indent());
    twin.setContentsMargins(contentsMargins());
    twin.setEnabled(isEnabled());
    twin.setAttribute(Qt::WA_TranslucentBackground);
    twin.resize(size());
    twin.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    return picture;
}

} // namespace hc
