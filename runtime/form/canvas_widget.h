#pragma once
// The canvas control: shows, in this order of preference, the last frame drawn into its front
// buffer by the program, or its background colour with its background picture tiled from the
// top-left corner at the picture's own size.
#include "runtime/draw/gdi.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace hc {

class CanvasWidget : public QWidget {
public:
    CanvasWidget(QWidget* parent, QSize size, QColor background);
    ~CanvasWidget() override;
    CanvasWidget(const CanvasWidget&) = delete;
    CanvasWidget& operator=(const CanvasWidget&) = delete;

    // Keeps a copy of the bytes and forgets any picture decoded before; nothing is decoded or
    // drawn until the next paint.
    void setPicture(std::span<const std::uint8_t> bytes);
    bool hasPicture() const { return !stored_.empty(); }
    // The stored picture file, as last written (empty after an undecodable one was dropped).
    std::span<const std::uint8_t> storedPicture() const { return stored_; }

    gdi::NativeWindow* nativeWindow() { return &native_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    gdi::NativeWindow native_;
    std::vector<std::uint8_t> stored_;
    std::optional<QPixmap> decoded_;
    Image frame_;
};

} // namespace hc
