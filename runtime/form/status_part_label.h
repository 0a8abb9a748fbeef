#pragma once
// A part of a status bar. It shows its label (kept whole, "输出: ") and its text, shortened to
// the width the bar gives it: at the end, or in the middle where the end of a text tells it apart
// from others (device names). With `keepHead`, the text up to its first ": " is kept whole too
// (a verdict leading its figures), and a text without one is kept whole. Whatever is shortened is
// shown whole in the tool tip. Other threads post its text through a TextPost: each request shows
// the newest text; a held text stays until its hold ends, and the newest post follows then.
// A part may be a button of the bar (setClick): it then takes no room while it says nothing.
#include "runtime/form/status_layout.h"
#include "runtime/form/text_post.h"

#include <QLabel>
#include <functional>
#include <memory>

namespace hc {

struct StatusPartStyle {
    QString label; // shown before the text, never shortened
    Qt::TextElideMode elide = Qt::ElideRight;
    bool keepHead = false; // the text's head up to the first ": " is never shortened
    int leastEms = 3;      // the least room for the shortened text, in line heights
    int share = 1;         // see StatusPartNeed
    int priority = 0;
};

class StatusPartLabel : public QLabel {
public:
    // `changed` is called when the part's need of room changes, so the bar lays out again.
    StatusPartLabel(QWidget* parent, StatusPartStyle style, std::function<void()> changed);
    ~StatusPartLabel() override;
    StatusPartLabel(const StatusPartLabel&) = delete;
    StatusPartLabel& operator=(const StatusPartLabel&) = delete;

    const std::shared_ptr<TextPost>& post() const { return post_; }
    void showText(const QString& text);
    // The label and the whole text.
    QString wholeText() const { return style_.label + whole_; }

    StatusPartNeed need() const { return need_; }
    // The bar's decision: this part is `width` pixels wide (0: left out).
    void setGivenWidth(int width);
    void setClick(std::function<void()> clicked);

protected:
    void customEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showPosted();
    void measure();
    void shorten();

    StatusPartStyle style_;
    std::function<void()> changed_;
    QString whole_;
    int given_ = -1;
    StatusPartNeed need_;
    std::function<void()> clicked_;
    std::shared_ptr<TextPost> post_ = std::make_shared<TextPost>();
};

} // namespace hc
