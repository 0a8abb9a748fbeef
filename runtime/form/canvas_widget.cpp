#include "runtime/form/canvas_widget.h"

#include "runtime/draw/picture.h"

#include <QPainter>

namespace hc {

namespace {

// Image pixels are laid out as Format_RGB32. The view shares the image's pixels: it must not
// outlive the image nor see it change.
QImage viewOf(const Image& image) {
    return {reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
            static_cast<qsizetype>(image.width) * 4, QImage::Format_RGB32};
}

} // namespace

CanvasWidget::CanvasWidget(QWidget* parent, QSize size, QColor background)
    : QWidget(parent), background_(background) {
    resize(size);
    native_.canvas = std::make_shared<gdi::FrontBuffer>(
        size.width(), size.height(),
        rgb(static_cast<unsigned>(background.red()), static_cast<unsigned>(background.green()),
            static_cast<unsigned>(background.blue())));
    // Called on the drawing thread with the buffer's lock held: it only posts. The destructor
    // uninstalls it under the same lock, so `this` is alive whenever it runs, and Qt discards a
    // posted call whose receiver has gone.
    // The slot is named rather than wrapped in a functor, so the posted call carries no object
    // whose last reference either thread could drop.
    native_.canvas->setRepaintRequest(
        [this] { QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection); });
    // The widget paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CanvasWidget::~CanvasWidget() {
    // After this no drawing thread can post to the widget any more.
    native_.canvas->setRepaintRequest({});
}

void CanvasWidget::setPicture(std::span<const std::uint8_t> bytes) {
    stored_.assign(bytes.begin(), bytes.end());
    decoded_.reset();
    update();
}

void CanvasWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (native_.canvas->copyFrame(frame_)) {
        painter.fillRect(rect(), background_);
        // frame_ is this widget's own copy and stays as it is while it is drawn.
        painter.drawImage(0, 0, viewOf(frame_));
        return;
    }
    painter.fillRect(rect(), background_);
    if (stored_.empty()) {
        return;
    }
    if (!decoded_) {
        auto image = decodePicture(stored_);
        if (!image) {
            // An undecodable picture is dropped; the next write may bring a good one.
            stored_.clear();
            return;
        }
        // The pixmap gets pixels of its own: the decoded image goes away below.
        decoded_ = QPixmap::fromImage(viewOf(*image).copy());
    }
    painter.drawTiledPixmap(rect(), *decoded_);
}

} // namespace hc
