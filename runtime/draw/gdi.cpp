#include "runtime/draw/gdi.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace hc::gdi {

FrontBuffer::FrontBuffer(int width, int height, Color background)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      frame_(width_, height_, background) {}

namespace {

// The open batch of this thread: its depth and the buffers whose repaint it holds back.
struct BatchState {
    int depth = 0;
    std::vector<std::weak_ptr<FrontBuffer>> held;
};

thread_local BatchState batch;

// Adds the buffer to the open batch, unless it is there already; false when no batch is open or
// the buffer is not owned by a shared_ptr.
bool holdBack(FrontBuffer& buffer) {
    if (batch.depth == 0) {
        return false;
    }
    std::weak_ptr<FrontBuffer> weak = buffer.weak_from_this();
    if (weak.expired()) {
        return false;
    }
    const bool known = std::any_of(batch.held.begin(), batch.held.end(), [&](const auto& held) {
        return !held.owner_before(weak) && !weak.owner_before(held);
    });
    if (!known) {
        batch.held.push_back(std::move(weak));
    }
    return true;
}

} // namespace

void FrontBuffer::modify(const std::function<void(Image&)>& draw) {
    std::lock_guard lock(mutex_);
    draw(frame_);
    drawn_ = true;
    ++frames_;
    if (!holdBack(*this)) {
        requestRepaintLocked();
    }
}

void FrontBuffer::requestRepaintLocked() {
    if (!repaintPending_ && repaintRequest_) {
        repaintPending_ = true;
        repaintRequest_();
    }
}

void FrontBuffer::requestRepaint() {
    std::lock_guard lock(mutex_);
    requestRepaintLocked();
}

RepaintBatch::RepaintBatch() {
    ++batch.depth;
}

RepaintBatch::~RepaintBatch() {
    if (--batch.depth > 0) {
        return;
    }
    // Taken out first: a repaint request must not see (or grow) the list being walked.
    std::vector<std::weak_ptr<FrontBuffer>> held;
    held.swap(batch.held);
    for (const auto& weak : held) {
        if (const auto buffer = weak.lock()) {
            buffer->requestRepaint();
        }
    }
    held.clear();
    // Keeps the list's storage for the next batch, so a steady stream of batches allocates once.
    if (batch.held.empty()) {
        batch.held.swap(held);
    }
}

void FrontBuffer::setRepaintRequest(std::function<void()> request) {
    std::lock_guard lock(mutex_);
    repaintRequest_ = std::move(request);
    repaintPending_ = false;
}

bool FrontBuffer::copyFrame(Image& out) {
    std::lock_guard lock(mutex_);
    repaintPending_ = false;
    if (!drawn_) {
        return false;
    }
    out = frame_;
    return true;
}

std::uint64_t FrontBuffer::frameCount() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

namespace {

// Runs `draw` on the image a context draws into: the selected bitmap of a memory context, or the
// front buffer (under its lock) of a window context.
template <typename Draw> void drawOn(DeviceContext* dc, Draw&& draw) {
    if (dc == nullptr) {
        return;
    }
    if (FrontBuffer* window = dc->window()) {
        window->modify([&](Image& image) { draw(image); });
    } else if (Bitmap* bitmap = dc->bitmap()) {
        draw(bitmap->image());
    }
}

constexpr std::int64_t kShortCopyPixels = 8;

// N pixels read whole before any is written, as memmove does; N is known to the compiler, so
// this becomes a few register moves instead of a library call.
template <std::size_t N> void copyPixels(const Color* in, Color* out) {
    std::array<Color, N> pixels{};
    std::copy_n(in, N, pixels.begin());
    std::copy_n(pixels.begin(), N, out);
}

void copyShort(const Color* in, Color* out, std::int64_t count) {
    switch (count) {
    case 1:
        return copyPixels<1>(in, out);
    case 2:
        return copyPixels<2>(in, out);
    case 3:
        return copyPixels<3>(in, out);
    case 4:
        return copyPixels<4>(in, out);
    case 5:
        return copyPixels<5>(in, out);
    case 6:
        return copyPixels<6>(in, out);
    case 7:
        return copyPixels<7>(in, out);
    case 8:
        return copyPixels<8>(in, out);
    default:
        return;
    }
}

void putPixel(Image& image, std::int64_t x, std::int64_t y, Color color) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
        image.at(static_cast<int>(x), static_cast<int>(y)) = color;
    }
}

// Rasterises the segment from (x0, y0) towards (x1, y1), end point excluded. Step i along the
// major axis lands on the nearest minor coordinate to i * minor / steps, ties towards the start.
// The walk begins at the first major coordinate inside the image whatever the segment's length,
// and follows that rounding with an error term, so a long, steep trace segment costs one store
// per row it crosses.
void drawSegment(Image& image, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                 Color color) {
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? dx : dy;
    const std::int64_t minor = xMajor ? dy : dx;
    const std::int64_t steps = std::llabs(major);
    if (steps == 0) {
        return;
    }
    const std::int64_t majorStart = xMajor ? x0 : y0;
    const std::int64_t minorStart = xMajor ? y0 : x0;
    const std::int64_t majorDir = major > 0 ? 1 : -1;
    const std::int64_t limit = xMajor ? image.width : image.height;
    const std::int64_t minorLimit = xMajor ? image.height : image.width;

    // Steps i whose major coordinate lies in [0, limit).
    std::int64_t first = 0;
    std::int64_t last = steps - 1;
    if (majorDir > 0) {
        first = std::max<std::int64_t>(first, -majorStart);
        last = std::min<std::int64_t>(last, limit - 1 - majorStart);
    } else {
        first = std::max<std::int64_t>(first, majorStart - (limit - 1));
        last = std::min<std::int64_t>(last, majorStart);
    }
    if (first > last) {
        return;
    }
    const std::int64_t minorAbs = std::llabs(minor);
    const std::int64_t minorDir = minor >= 0 ? 1 : -1;
    // offset(i) = (2 i |minor| + steps - 1) / (2 steps), kept as quotient and remainder; each
    // step adds 2 |minor| <= 2 steps to the numerator, so the quotient grows by at most one.
    const std::int64_t denominator = 2 * steps;
    const std::int64_t numerator = 2 * first * minorAbs + steps - 1;
    std::int64_t offset = numerator / denominator;
    std::int64_t remainder = numerator % denominator;
    const std::int64_t width = image.width;
    // Pixel (x, y) is at x * xStride + y * yStride.
    const std::int64_t majorStride = xMajor ? 1 : width;
    const std::int64_t minorStride = xMajor ? width : 1;
    Color* const pixels = image.pixels.data();
    std::int64_t m = majorStart + first * majorDir;
    std::int64_t n = minorStart + offset * minorDir;
    for (std::int64_t i = first; i <= last; ++i) {
        if (n >= 0 && n < minorLimit) {
            pixels[m * majorStride + n * minorStride] = color;
        }
        m += majorDir;
        remainder += 2 * minorAbs;
        if (remainder >= denominator) {
            remainder -= denominator;
            n += minorDir;
        }
    }
}

} // namespace

std::unique_ptr<DeviceContext> GetDC(WindowHandle window) {
    if (window == nullptr || window->canvas == nullptr) {
        return nullptr;
    }
    return std::make_unique<DeviceContext>(window->canvas);
}

std::unique_ptr<DeviceContext> CreateCompatibleDC(const DeviceContext* /*reference*/) {
    return std::make_unique<DeviceContext>();
}

std::unique_ptr<Bitmap> CreateCompatibleBitmap(const DeviceContext* reference, int width,
                                               int height) {
    if (reference == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    return std::make_unique<Bitmap>(width, height);
}

std::unique_ptr<Pen> CreatePen(int width, Color color) {
    return std::make_unique<Pen>(Pen{color, std::max(width, 1)});
}

std::unique_ptr<Brush> CreateSolidBrush(Color color) {
    return std::make_unique<Brush>(Brush{color});
}

void SelectObject(DeviceContext* dc, Bitmap* bitmap) {
    if (dc != nullptr && !dc->window() && bitmap != nullptr) {
        dc->select(bitmap);
    }
}

void SelectObject(DeviceContext* dc, const Pen* pen) {
    if (dc != nullptr && pen != nullptr) {
        dc->select(*pen);
    }
}

void FillRect(DeviceContext* dc, const Rect& rect, const Brush* brush) {
    if (brush == nullptr) {
        return;
    }
    drawOn(dc, [&](Image& image) {
        const int left = std::clamp(rect.left, 0, image.width);
        const int right = std::clamp(rect.right, 0, image.width);
        const int top = std::clamp(rect.top, 0, image.height);
        const int bottom = std::clamp(rect.bottom, 0, image.height);
        if (left >= right || top >= bottom) {
            return;
        }
        // One row pixel by pixel, then the rest as block copies of it: a 32-bit fill does not
        // compile to vector stores, a copy does, and the displays clear whole surfaces per block.
        const auto count = static_cast<std::size_t>(right - left);
        const Color* const pattern = image.row(top) + left;
        std::fill_n(image.row(top) + left, count, brush->color);
        for (int y = top + 1; y < bottom; ++y) {
            std::memcpy(image.row(y) + left, pattern, count * sizeof(Color));
        }
    });
}

void MoveToEx(DeviceContext* dc, int x, int y) {
    if (dc != nullptr) {
        dc->moveTo(x, y);
    }
}

void LineTo(DeviceContext* dc, int x, int y) {
    if (dc == nullptr) {
        return;
    }
    const int fromX = dc->currentX();
    const int fromY = dc->currentY();
    const Color color = dc->pen().color;
    drawOn(dc, [&](Image& image) { drawSegment(image, fromX, fromY, x, y, color); });
    dc->moveTo(x, y);
}

void BitBlt(DeviceContext* dst, int x, int y, int width, int height, const DeviceContext* src,
            int srcX, int srcY) {
    if (src == nullptr || src->window() != nullptr || src->bitmap() == nullptr || width <= 0 ||
        height <= 0) {
        return;
    }
    const Image& from = src->bitmap()->image();
    drawOn(dst, [&](Image& to) {
        // Shrink the region until it lies inside both surfaces.
        std::int64_t dx = x;
        std::int64_t dy = y;
        std::int64_t sx = srcX;
        std::int64_t sy = srcY;
        std::int64_t w = width;
        std::int64_t h = height;
        const auto clipStart = [&](std::int64_t& a, std::int64_t& b, std::int64_t& extent) {
            const std::int64_t skip = std::max<std::int64_t>({0, -a, -b});
            a += skip;
            b += skip;
            extent -= skip;
        };
        clipStart(dx, sx, w);
        clipStart(dy, sy, h);
        w = std::min<std::int64_t>({w, to.width - dx, from.width - sx});
        h = std::min<std::int64_t>({h, to.height - dy, from.height - sy});
        if (w <= 0 || h <= 0) {
            return;
        }
        // The spectrum copies 64 bars 3 pixels wide per block: a library copy per row of 3 costs
        // several times the copy itself, so short rows are copied pixel by pixel.
        const bool shortRows = w <= kShortCopyPixels;
        for (std::int64_t row = 0; row < h; ++row) {
            const Color* in = from.row(static_cast<int>(sy + row)) + sx;
            Color* out = to.row(static_cast<int>(dy + row)) + dx;
            if (shortRows) {
                copyShort(in, out, w);
            } else {
                std::copy_n(in, w, out);
            }
        }
    });
}

void SetPixelV(DeviceContext* dc, int x, int y, Color color) {
    drawOn(dc, [&](Image& image) { putPixel(image, x, y, color); });
}

} // namespace hc::gdi
