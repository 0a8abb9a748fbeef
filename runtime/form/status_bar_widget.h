#pragma once
// The window's status bar: parts side by side along the bottom edge, each addressed by a name,
// the first (named "") the definition's own. The bar gives each part a width of its own
// (status_layout.h) whenever a part's need changes or the bar's width does, so no part ever
// draws over another; a part shortens its text within its width.
#include "runtime/form/status_part_label.h"

#include <QWidget>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hc {

class StatusBarWidget : public QWidget {
public:
    // The bar with its first part, named "", showing `text`.
    StatusBarWidget(QWidget* parent, const QString& text);

    // Adds a part named `name` before the part named `before` (after the last when there is
    // none); false when the name is taken.
    bool addPart(std::string_view name, StatusPartStyle style, std::string_view before);
    // Null when there is no such part.
    StatusPartLabel* part(std::string_view name) const;
    // The parts' names, left to right.
    std::vector<std::string> partNames() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut();

    std::vector<std::pair<std::string, StatusPartLabel*>> parts_;
};

} // namespace hc
