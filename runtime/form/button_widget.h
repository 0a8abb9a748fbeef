#pragma once
// The push button. Beyond what the toolkit's button does (a click, Space pressed and let go),
// Return and Enter press it too while it has the focus: none of the window's buttons is a
// default button, so without this a keyboard user could reach a button but not press it with the
// key most people try first.
#include <QPushButton>

namespace hc {

class ButtonWidget : public QPushButton {
public:
    ButtonWidget(const QString& text, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace hc
