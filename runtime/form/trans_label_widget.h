#pragma once
// The transparent label: text without a background of its own, so what lies below shows
// through. A release of the left mouse button over it is reported by the form runtime, which
// finds the label under the release point: the toolkit itself would deliver the release to the
// widget that took the press, wherever the button was let go.
//
// A label over a live display is repainted with it, 31 times a second. Its text is laid out and
// drawn once into a transparent picture that each repaint only blends; the picture is drawn anew
// when the text, size, scale, font, palette, style or enabled state changes.
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <functional>

namespace hc {

class TransLabelWidget : public QLabel {
public:
    // x, y in the label; keys as the classic mouse key-state bits (1 left, 2 right, 4 shift,
    // 8 control, 16 middle) after the release.
    using ReleaseHandler = std::function<void(int x, int y, int keys)>;

    TransLabelWidget(const QString& text, QWidget* parent);
    void setReleaseHandler(ReleaseHandler handler) { onRelease_ = std::move(handler); }
    // The left button was let go at `at` (label coordinates); `held` and `modifiers` as after the
    // release.
    void reportRelease(QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap drawText(qreal ratio) const;

    ReleaseHandler onRelease_;
    QPixmap drawn_;
    QString drawnText_;
};

} // namespace hc
