#pragma once
// The transparent label: text without a background of its own, so what lies below shows
// through; reports releases of the left mouse button.
#include <QLabel>
#include <functional>

namespace hc {

class TransLabelWidget : public QLabel {
public:
    // x, y in the label; keys as the classic mouse key-state bits (1 left, 2 right, 4 shift,
    // 8 control, 16 middle) after the release.
    using ReleaseHandler = std::function<void(int x, int y, int keys)>;

    TransLabelWidget(const QString& text, QWidget* parent);
    void setReleaseHandler(ReleaseHandler handler) { onRelease_ = std::move(handler); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReleaseHandler onRelease_;
};

} // namespace hc
