#pragma once
// Software drawing surfaces with the small GDI vocabulary the live displays are written in:
// device contexts, bitmaps, a pen and a brush, and FillRect / MoveToEx / LineTo / BitBlt /
// SetPixelV. Everything draws into 32-bit memory images; nothing here touches Qt.
//
// Threads: a memory device context and its bitmap belong to whichever thread draws with them
// (one at a time, no lock). A window device context draws into the canvas's FrontBuffer, which
// may be written from any thread: every write takes the buffer's mutex and posts at most one
// repaint request to the GUI thread, which shows the frame. A RepaintBatch open on the drawing
// thread holds those requests back until it closes, so that frames drawn together are shown in
// one repaint.
//
// Failed creation yields a null pointer and every operation given a null context, bitmap, pen or
// brush does nothing, so a caller that does not check results stays safe.
#include "runtime/draw/image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace hc::gdi {

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class Bitmap {
public:
    Bitmap(int width, int height) : image_(width, height) {}
    Image& image() { return image_; }
    const Image& image() const { return image_; }

private:
    Image image_;
};

struct Pen {
    Color color = rgb(0, 0, 0);
    int width = 1;
};

struct Brush {
    Color color = rgb(255, 255, 255);
};

// The picture a canvas shows: the last frame drawn into it through a window device context.
class FrontBuffer : public std::enable_shared_from_this<FrontBuffer> {
public:
    FrontBuffer(int width, int height, Color background);
    FrontBuffer(const FrontBuffer&) = delete;
    FrontBuffer& operator=(const FrontBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Runs `draw` on the frame under the buffer's mutex, then posts one repaint request if none is
    // pending; inside a RepaintBatch (of a buffer owned by a shared_ptr) the request waits for
    // the batch to close. Any thread.
    void modify(const std::function<void(Image&)>& draw);

    // How a repaint is requested: the function must only post (never paint inline); it is called
    // with the mutex held, so uninstalling it (empty function) from the GUI thread guarantees no
    // call is under way or can follow. GUI thread.
    void setRepaintRequest(std::function<void()> request);

    // The current frame for painting; clears the pending repaint. Returns false while nothing has
    // been drawn, in which case the canvas shows its own background. GUI thread.
    bool copyFrame(Image& out);

    // Number of modifications so far (for tests and measurements). Any thread.
    std::uint64_t frameCount() const;

private:
    friend class RepaintBatch;
    // Posts the repaint request unless one is pending. Mutex held.
    void requestRepaintLocked();
    // Posts the repaint request held back by a batch. Any thread.
    void requestRepaint();

    const int width_;
    const int height_;
    mutable std::mutex mutex_;
    Image frame_;
    bool drawn_ = false;
    bool repaintPending_ = false;
    std::uint64_t frames_ = 0;
    std::function<void()> repaintRequest_;
};

// Holds back the repaint requests of front buffers modified on this thread while it is open and
// posts them, one per buffer, when it closes; batches opened inside another join it. A buffer
// released meanwhile is skipped. Lives on the stack of the drawing thread.
class RepaintBatch {
public:
    RepaintBatch();
    ~RepaintBatch();
    RepaintBatch(const RepaintBatch&) = delete;
    RepaintBatch& operator=(const RepaintBatch&) = delete;
};

// A control's native window as the form runtime hands it out: canvases carry a front buffer.
struct NativeWindow {
    std::shared_ptr<FrontBuffer> canvas;
};
using WindowHandle = NativeWindow*;

class DeviceContext {
public:
    // A memory context, drawing into whatever bitmap is selected.
    DeviceContext() = default;
    // A window context, drawing into the canvas's front buffer.
    explicit DeviceContext(std::shared_ptr<FrontBuffer> window) : window_(std::move(window)) {}

    FrontBuffer* window() const { return window_.get(); }
    Bitmap* bitmap() const { return bitmap_; }
    const Pen& pen() const { return pen_; }
    int currentX() const { return x_; }
    int currentY() const { return y_; }

    void select(Bitmap* bitmap) { bitmap_ = bitmap; }
    void select(const Pen& pen) { pen_ = pen; }
    void moveTo(int x, int y) {
        x_ = x;
        y_ = y;
    }

private:
    std::shared_ptr<FrontBuffer> window_;
    Bitmap* bitmap_ = nullptr;
    Pen pen_{};
    int x_ = 0;
    int y_ = 0;
};

// A context for the window's canvas; a window without a canvas (or none) gives a null context.
std::unique_ptr<DeviceContext> GetDC(WindowHandle window);
std::unique_ptr<DeviceContext> CreateCompatibleDC(const DeviceContext* reference);
std::unique_ptr<Bitmap> CreateCompatibleBitmap(const DeviceContext* reference, int width,
                                               int height);
std::unique_ptr<Pen> CreatePen(int width, Color color);
std::unique_ptr<Brush> CreateSolidBrush(Color color);

// The context keeps a pointer to the bitmap: delete the context before the bitmap.
void SelectObject(DeviceContext* dc, Bitmap* bitmap);
// The pen's settings are taken over at once.
void SelectObject(DeviceContext* dc, const Pen* pen);

// Fills left <= x < right, top <= y < bottom, clipped to the surface.
void FillRect(DeviceContext* dc, const Rect& rect, const Brush* brush);
void MoveToEx(DeviceContext* dc, int x, int y);
// Draws with the selected pen from the current position towards (x, y), the end point itself not
// drawn, clipped to the surface; the current position moves to (x, y).
void LineTo(DeviceContext* dc, int x, int y);
// Plain copy of a width x height region, clipped to both surfaces. The source must be a memory
// context.
void BitBlt(DeviceContext* dst, int x, int y, int width, int height, const DeviceContext* src,
            int srcX, int srcY);
void SetPixelV(DeviceContext* dc, int x, int y, Color color);

} // namespace hc::gdi
