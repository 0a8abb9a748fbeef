#pragma once
// Mouse input for a window in-process, the way the window system hands it to the toolkit: to the
// top-level window, in its coordinates, so the toolkit picks the widget that gets it (the one
// under the pointer, or the one that took the press).
#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>
#include <QWindow>

namespace hc::test {

// A press (or release) of the left button at `at`, in the coordinates of `window` (a top-level
// widget that is shown).
inline void sendLeftButton(QWidget* window, QEvent::Type pressOrRelease, QPoint at) {
    const bool press = pressOrRelease == QEvent::MouseButtonPress;
    const QPointF local(at);
    QMouseEvent event(pressOrRelease, local, window->mapToGlobal(local), Qt::LeftButton,
                      press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &event);
}

// `at` in `widget`, in its window's coordinates.
inline QPoint inWindow(const QWidget* widget, QPoint at) {
    return widget->mapTo(widget->window(), at);
}

} // namespace hc::test
