// libFuzzer target: arbitrary bytes written as a canvas's picture, then the canvas painted, which
// is when the bytes are decoded and the picture tiled. Runs on Qt's offscreen platform, so no
// screen is needed. The canvas has the size of the channel test's picture canvas.
#include "runtime/canvas_widget.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

constexpr QSize kCanvasSize(258, 193);
const QColor kBackground(1, 2, 3);

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Screenless {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<hc::CanvasWidget> canvas;
};

Screenless& screenless() {
    static Screenless state;
    return state;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Screenless& s = screenless();
    s.app = std::make_unique<QApplication>(*argc, *argv);
    // Registered after Qt made its own globals, so this runs before they are torn down.
    std::atexit([] {
        Screenless& done = screenless();
        done.canvas.reset();
        done.app.reset();
    });
    s.canvas = std::make_unique<hc::CanvasWidget>(nullptr, kCanvasSize, kBackground);
    // The first paint fills Qt's own caches; doing it here keeps them out of the leak checks
    // libFuzzer makes per input.
    s.canvas->grab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hc::CanvasWidget& canvas = *screenless().canvas;
    canvas.setPicture(std::span<const std::uint8_t>(data, size));
    const QImage shown = canvas.grab().toImage();
    require(shown.size() == kCanvasSize);
    // An undecodable picture is dropped at the paint and the background shows instead.
    if (!canvas.hasPicture()) {
        require((shown.pixel(0, 0) & 0xFFFFFFu) == (kBackground.rgb() & 0xFFFFFFu));
    }
    return 0;
}
