#pragma once
// A part of a status bar, at most `maxWidth` pixels wide: a text too long for it shows as much as
// fits, ending in "…", with the whole text as its tool tip. Other threads post its text through
// a TextPost: each request shows the newest text; a held text stays until its hold ends, and the
// newest post follows then. A part may be a button of the bar (setClick): it then takes no room
// while it has nothing to say.
#include "runtime/form/text_post.h"

#include <QLabel>
#include <functional>
#include <memory>

namespace hc {

class StatusPartLabel : public QLabel {
public:
    StatusPartLabel(QWidget* parent, int maxWidth);
    ~StatusPartLabel() override;
    StatusPartLabel(const StatusPartLabel&) = delete;
    StatusPartLabel& operator=(const StatusPartLabel&) = delete;

    const std::shared_ptr<TextPost>& post() const { return post_; }
    void showText(const QString& text);
    const QString& wholeText() const { return whole_; }
    void setClick(std::function<void()> clicked);

protected:
    void customEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showPosted();

    QString whole_;
    std::function<void()> clicked_;
    std::shared_ptr<TextPost> post_ = std::make_shared<TextPost>();
};

} // namespace hc
