// libFuzzer target: arbitrary bytes written as a canvas's picture, then the canvas painted, which
// is when the bytes are decoded and the picture tiled. Runs on Qt's offscreen platform, so no
// screen is needed. The canvas has the size of the channel test's picture canvas.
#include "runtime/form/canvas_widget.h"
#include "tests/fuzz/require.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>
#include <span>

namespace {

constexpr QSize kCanvasSize(258, 193);
const QColor kBackground(1, 2, 3);

using hc::fuzz::require;

// libjpeg comes from the system without coverage instrumentation, so by itself the fuzzer could not
// tell apart inputs that take different ways through it. The messages libjpeg emits while reading
// an input (a trace message for each marker, a warning for each kind of damage it mends, the error
// that stops it) are fed back through libFuzzer's extra counters, so inputs that reach new ones
// are kept.
constexpr std::size_t kMessageKinds = 256;
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t jpegFeatures[3 * kMessageKinds];

void count(std::size_t feature) {
    std::uint8_t& counter = jpegFeatures[feature % (3 * kMessageKinds)];
    if (counter < 0xFF) {
        ++counter;
    }
}

struct ProbeError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onProbeError(j_common_ptr info) {
    count(kMessageKinds + static_cast<std::size_t>(info->err->msg_code));
    std::longjmp(reinterpret_cast<ProbeError*>(info->err)->jump, 1);
}

void onProbeMessage(j_common_ptr info, int level) {
    count(static_cast<std::size_t>(info->err->msg_code) + (level < 0 ? 2 * kMessageKinds : 0));
}

// Only plain data lives between setjmp and the jump.
void decodeForFeatures(jpeg_decompress_struct* info, ProbeError* error, const std::uint8_t* data,
                       std::size_t size, std::uint8_t* row, std::size_t rowBytes) {
    if (setjmp(error->jump) != 0) {
        return;
    }
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
        return;
    }
    // An eighth of the size keeps the probe quick and passes through the same markers and entropy
    // decoding; the canvas below decodes at full size. Frames wider than the readers accept are
    // read only up to their header.
    info->out_color_space = JCS_RGB;
    info->scale_num = 1;
    info->scale_denom = 8;
    jpeg_calc_output_dimensions(info);
    if (static_cast<std::size_t>(info->output_width) * 4 > rowBytes) {
        return;
    }
    jpeg_start_decompress(info);
    JSAMPROW rows[1] = {row};
    while (info->output_scanline < info->output_height) {
        jpeg_read_scanlines(info, rows, 1);
    }
    jpeg_finish_decompress(info);
}

void probeJpeg(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        return;
    }
    static std::uint8_t row[4096];
    jpeg_decompress_struct info{};
    ProbeError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onProbeError;
    error.manager.emit_message = onProbeMessage;
    jpeg_create_decompress(&info);
    decodeForFeatures(&info, &error, data, size, row, sizeof row);
    jpeg_destroy_decompress(&info);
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
    probeJpeg(data, size);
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
