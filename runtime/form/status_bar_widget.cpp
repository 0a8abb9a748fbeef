#include "runtime/form/status_bar_widget.h"

#include <QPainter>
#include <algorithm>

namespace hc {

namespace {

// Pixels between two parts, a thin line in their middle.
constexpr int kGap = 9;
constexpr int kSideMargin = 2;

} // namespace

StatusBarWidget::StatusBarWidget(QWidget* parent, const QString& text) : QWidget(parent) {
    // The definition's part: its text may be cut at the end, and it goes first when the bar is
    // too narrow for every part's least, since the verdict and the devices say more.
    addPart({}, {.leastEms = 12, .share = 0, .priority = 0}, {});
    part({})->showText(text);
}

bool StatusBarWidget::addPart(std::string_view name, StatusPartStyle style,
                              std::string_view before) {
    if (part(name) != nullptr) {
        return false;
    }
    auto* label = new StatusPartLabel(this, std::move(style), [this] { layOut(); });
    auto at = std::find_if(parts_.begin(), parts_.end(),
                           [&](const auto& entry) { return entry.first == before; });
    if (before.empty() && !parts_.empty()) {
        at = parts_.end(); // "" is the first part's name: "before none" means at the end
    }
    parts_.emplace(at, std::string(name), label);
    layOut();
    return true;
}

StatusPartLabel* StatusBarWidget::part(std::string_view name) const {
    for (const auto& [partName, label] : parts_) {
        if (partName == name) {
            return label;
        }
    }
    return nullptr;
}

std::vector<std::string> StatusBarWidget::partNames() const {
    std::vector<std::string> names;
    for (const auto& entry : parts_) {
        names.push_back(entry.first);
    }
    return names;
}

QSize StatusBarWidget::sizeHint() const {
    return {QWidget::sizeHint().width(), fontMetrics().height() + 8};
}

void StatusBarWidget::resizeEvent(QResizeEvent* /*event*/) {
    layOut();
}

void StatusBarWidget::layOut() {
    std::vector<StatusPartNeed> needs;
    needs.reserve(parts_.size());
    for (const auto& entry : parts_) {
        needs.push_back(entry.second->need());
    }
    const std::vector<int> widths = layOutStatusParts(needs, width() - 2 * kSideMargin, kGap);
    int x = kSideMargin;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        StatusPartLabel* label = parts_[i].second;
        label->setGeometry(x, 0, widths[i], height());
        label->setGivenWidth(widths[i]);
        if (widths[i] > 0) {
            x += widths[i] + kGap;
        }
    }
    update();
}

void StatusBarWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    bool first = true;
    for (const auto& entry : parts_) {
        const StatusPartLabel* label = entry.second;
        if (!label->isVisible() && label->width() == 0) {
            continue;
        }
        if (!first && label->width() > 0) {
            const int x = label->x() - (kGap + 1) / 2;
            painter.drawLine(x, 4, x, height() - 4);
        }
        first = first && label->width() == 0;
    }
}

} // namespace hc
