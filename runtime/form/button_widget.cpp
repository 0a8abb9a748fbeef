#include "runtime/form/button_widget.h"

#include <QKeyEvent>

namespace hc {

ButtonWidget::ButtonWidget(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAutoDefault(false);
    setDefault(false);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key repeats: one press is one click, as with Space.
    if (!event->isAutoRepeat() && isEnabled()) {
        click();
    }
}

} // namespace hc
