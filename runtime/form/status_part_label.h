#pragma once
// A part of a status bar, at most `maxWidth` pixels wide: a text too long for it shows as much as
// fits, ending in "…", with the whole text as its tool tip. Other threads post its text through
// a TextPost: each request shows the newest text; a held text stays until its hold ends, and the
// newest post follows then.
#include "runtime/form/text_post.h"

#include <QLabel>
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

protected:
    void customEvent(QEvent* event) override;

private:
    void showPosted();

    QString whole_;
    std::shared_ptr<TextPost> post_ = std::make_shared<TextPost>();
};

} // namespace hc
