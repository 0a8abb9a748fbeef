#pragma once
// A part of a status bar whose text other threads post through a TextPost: each request shows
// the newest text; a held text stays until its hold ends, and the newest post follows then.
#include "runtime/text_post.h"

#include <QLabel>
#include <memory>

namespace hc {

class StatusPartLabel : public QLabel {
public:
    explicit StatusPartLabel(QWidget* parent);
    ~StatusPartLabel() override;
    StatusPartLabel(const StatusPartLabel&) = delete;
    StatusPartLabel& operator=(const StatusPartLabel&) = delete;

    const std::shared_ptr<TextPost>& post() const { return post_; }

protected:
    void customEvent(QEvent* event) override;

private:
    void showPosted();

    std::shared_ptr<TextPost> post_ = std::make_shared<TextPost>();
};

} // namespace hc
