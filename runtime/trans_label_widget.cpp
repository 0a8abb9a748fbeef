/*
 * Draws a label with black text and no background of its own. A left-button release, when a
 * handler is set, is accepted and reported to that handler. Every other release goes to QLabel.
 */
#include "runtime/trans_label_widget.h"

#include <QMouseEvent>

namespace hc {

TransLabelWidget::TransLabelWidget(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TransLabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onRelease_) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // Built from the buttons still held at the release plus the modifiers: for example, a left
    // release with the right button held and Shift down gives 2 | 4 = 6.
    int keys = 0;
    const Qt::MouseButtons held = event->buttons();
    keys |= held.testFlag(Qt::LeftButton) ? 1 : 0;
    keys |= held.testFlag(Qt::RightButton) ? 2 : 0;
    keys |= event->modifiers().testFlag(Qt::ShiftModifier) ? 4 : 0;
    keys |= event->modifiers().testFlag(Qt::ControlModifier) ? 8 : 0;
    keys |= held.testFlag(Qt::MiddleButton) ? 16 : 0;
    const QPoint at = event->position().toPoint();
    event->accept();
    onRelease_(at.x(), at.y(), keys);
}

} // namespace hc
