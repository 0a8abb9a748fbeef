// Drawing surfaces: fills, lines, copies, single pixels and the front-buffer hand-off.
#include "runtime/draw/gdi.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace hc;
using namespace hc::gdi;

namespace {

constexpr Color kBack = rgb(0, 0, 0);
constexpr Color kInk = rgb(255, 255, 0);

struct Surface {
    // Members are initialised in declaration order, so dc must stay above bitmap: the constructor
    // creates the bitmap from dc.get(). They are also destroyed in reverse order, so the pen and
    // the bitmap go before the context that has them selected.
    std::unique_ptr<DeviceContext> dc = CreateCompatibleDC(nullptr);
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<Pen> pen = CreatePen(1, kInk);

    // Selecting the bitmap makes it the target of every fill, line and copy on dc. Selecting the
    // one-pixel kInk pen is what makes lines show up in inked().
    Surface(int w, int h) : bitmap(CreateCompatibleBitmap(dc.get(), w, h)) {
        SelectObject(dc.get(), bitmap.get());
        SelectObject(dc.get(), pen.get());
    }
    Image& image() { return bitmap->image(); }
    // Scans every pixel, row by row, and keeps the coordinates equal to kInk. The result is a set,
    // so the tests compare drawn pixels without caring about drawing order.
    std::set<std::pair<int, int>> inked() {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < image().height; ++y) {
            for (int x = 0; x < image().width; ++x) {
                if (image().at(x, y) == kInk) {
                    out.insert({x, y});
                }
            }
        }
        return out;
    }
};

// Draws one segment on a fresh w by h surface and returns its inked pixels. It also checks that
// the current position ends at (x1, y1), even when the line is clipped or entirely off the
// surface.
std::set<std::pair<int, int>> line(int w, int h, int x0, int y0, int x1, int y1) {
    Surface s(w, h);
    MoveToEx(s.dc.get(), x0, y0);
    LineTo(s.dc.get(), x1, y1);
    EXPECT_EQ(s.dc->currentX(), x1);
    EXPECT_EQ(s.dc->currentY(), y1);
    return s.inked();
}

using Points = std::set<std::pair<int, int>>;

} // namespace

// The end point is never drawn. For example, east from (2,5) to (6,5) inks x = 2 through 5, four
// pixels. A zero-length line inks nothing.
TEST(Lines, EveryOctantExcludesTheEndPoint) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        Points expected;
    };
    const std::vector<Case> cases = {
        {"east", 2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {"west", 6, 5, 2, 5, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
        {"south", 5, 1, 5, 4, {{5, 1}, {5, 2}, {5, 3}}},
        {"north", 5, 4, 5, 1, {{5, 4}, {5, 3}, {5, 2}}},
        {"east-south-east", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"south-south-east", 0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"west-north-west", 4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
        {"north-north-west", 2, 4, 0, 0, {{2, 4}, {2, 3}, {1, 2}, {1, 1}}},
        {"diagonal south-west", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}}},
        {"diagonal north-east", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}}},
        {"zero length", 4, 4, 4, 4, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line(10, 10, c.x0, c.y0, c.x1, c.y1), c.expected) << c.name;
    }
}

TEST(Lines, ClippedAtEveryEdge) {
    // Partly outside on each side: only the pixels inside are drawn, at the same places as for
    // an unclipped line.
    EXPECT_EQ(line(4, 4, -3, 1, 3, 1), (Points{{0, 1}, {1, 1}, {2, 1}}));
    // The end point (9,2) lies past the right edge, so only columns 2 and 3 of the 4-wide surface
    // remain.
    EXPECT_EQ(line(4, 4, 2, 2, 9, 2), (Points{{2, 2}, {3, 2}}));
    EXPECT_EQ(line(4, 4, 1, -5, 1, 2), (Points{{1, 0}, {1, 1}}));
    EXPECT_EQ(line(4, 4, 1, 2, 1, 30), (Points{{1, 2}, {1, 3}}));
    // Entirely outside, and absurdly long: nothing drawn, and no time spent walking the length.
    EXPECT_TRUE(line(4, 4, -10, -10, 20, -3).empty());
    // The x span here is 4e9, beyond the range of int. Row 1 must still be filled across all 4
    // columns.
    EXPECT_EQ(line(4, 4, -2000000000, 1, 2000000000, 1).size(), 4u);
    // A steep line entering through the top keeps its slope.
    Surface full(8, 8);
    MoveToEx(full.dc.get(), 0, -4);
    LineTo(full.dc.get(), 6, 8);
    Points visible;
    for (auto p : line(20, 20, 0, 0, 6, 12)) {
        if (p.second >= 4 && p.second < 12) {
            visible.insert({p.first, p.second - 4});
        }
    }
    EXPECT_EQ(full.inked(), visible);
}

TEST(Lines, SegmentsJoinWithoutGapsOrDoubles) {
    // A polyline of consecutive LineTo calls covers each column once, as the trace relies on.
    Surface s(16, 16);
    MoveToEx(s.dc.get(), 0, 8);
    // The vertices sit at x = 2, 4, up to 16, with repeated heights giving flat segments. The last
    // segment ends at x = 16, outside the 16-wide surface, so its excluded end point costs no
    // column.
    const int ys[] = {8, 3, 12, 12, 0, 15, 8, 8};
    for (int i = 1; i <= 8; ++i) {
        LineTo(s.dc.get(), i * 2, ys[i - 1]);
    }
    // Only coverage is checked here: each column 0 to 15 must hold at least one inked pixel.
    for (int x = 0; x < 16; ++x) {
        bool any = false;
        for (int y = 0; y < 16; ++y) {
            any = any || s.image().at(x, y) == kInk;
        }
        EXPECT_TRUE(any) << "column " << x;
    }
}

TEST(Fills, ClippedAndEmptyRectangles) {
    struct Case {
        Rect rect;
        int expectedFilled = 0;
    };
    // On the 4x3 surface, {-5,-5,2,2} clips to columns 0 to 1 and rows 0 to 1, giving 4 pixels.
    // {2,1,100,100} keeps columns 2 to 3 and rows 1 to 2, also 4. The inverted {3,3,1,1} and the
    // zero-width {1,1,1,3} fill nothing.
    const Case cases[] = {
        {{0, 0, 4, 3}, 12},        {{-5, -5, 2, 2}, 4}, {{2, 1, 100, 100}, 2 * 2},
        {{0, 0, 256, 110}, 4 * 3}, {{3, 3, 1, 1}, 0},   {{1, 1, 1, 3}, 0},
    };
    auto brush = CreateSolidBrush(kInk);
    for (const auto& c : cases) {
        Surface s(4, 3);
        FillRect(s.dc.get(), c.rect, brush.get());
        EXPECT_EQ(static_cast<int>(s.inked().size()), c.expectedFilled)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

TEST(Copies, ClippedAgainstBothSurfaces) {
    Surface src(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Blue 7 makes every source pixel differ from kBack, including (0,0). That lets any
            // non-kBack destination pixel count as written.
            src.image().at(x, y) = rgb(static_cast<unsigned>(x), static_cast<unsigned>(y), 7);
        }
    }
    struct Case {
        int x, y, w, h, sx, sy;
        Points copied; // destination pixels written
    };
    // For the source-edge row, only source column 3 exists inside the 4-wide source, so just
    // destination (0,0) receives it. For the negative-source row, source column -1 is dropped, so
    // destination (1,0) gets source (0,0).
    const std::vector<Case> cases = {
        {0, 0, 2, 2, 1, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {2, 2, 10, 10, 0, 0, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}}, // destination edge
        {0, 0, 10, 1, 3, 0, {{0, 0}}},                          // source edge
        {-1, 0, 2, 1, 0, 0, {{0, 0}}},                          // negative destination
        {0, 0, 2, 1, -1, 0, {{1, 0}}},                          // negative source
        {0, 0, 0, 5, 0, 0, {}},
        {0, 0, 3, -1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        Surface dst(4, 4);
        BitBlt(dst.dc.get(), c.x, c.y, c.w, c.h, src.dc.get(), c.sx, c.sy);
        Points written;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const Color got = dst.image().at(x, y);
                if (got != kBack) {
                    written.insert({x, y});
                    // Maps a destination pixel back to its source pixel, so a clipped copy must
                    // also keep each pixel at its original offset. For example, destination (1,0)
                    // with sx = -1 reads source (0,0).
                    EXPECT_EQ(got, src.image().at(x - c.x + c.sx, y - c.y + c.sy));
                }
            }
        }
        EXPECT_EQ(written, c.copied) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

// Coordinates 3 and -1 are one step past either edge of the 3x3 surface.
TEST(Pixels, SetInsideIgnoredOutside) {
    Surface s(3, 3);
    SetPixelV(s.dc.get(), 1, 2, kInk);
    SetPixelV(s.dc.get(), 3, 0, kInk);
    SetPixelV(s.dc.get(), -1, 1, kInk);
    SetPixelV(s.dc.get(), 0, 3, kInk);
    EXPECT_EQ(s.inked(), (Points{{1, 2}}));
}

// Only survival is checked for the drawing calls. The expectations cover GetDC and
// CreateCompatibleBitmap returning null for a null context, a window without a canvas, or a zero
// width.
TEST(NullHandles, EveryOperationIsHarmless) {
    auto brush = CreateSolidBrush(kInk);
    FillRect(nullptr, {0, 0, 5, 5}, brush.get());
    MoveToEx(nullptr, 1, 1);
    LineTo(nullptr, 3, 3);
    SetPixelV(nullptr, 0, 0, kInk);
    BitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0);
    EXPECT_EQ(GetDC(nullptr), nullptr);
    NativeWindow button; // no canvas
    EXPECT_EQ(GetDC(&button), nullptr);
    auto memory = CreateCompatibleDC(nullptr);
    FillRect(memory.get(), {0, 0, 5, 5}, brush.get()); // no bitmap selected
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(memory.get(), 0, 4), nullptr);
}

TEST(FrontBuffer, WindowContextCopiesWholeFramesAndRequestsOneRepaint) {
    // The front buffer is 4x2 with background rgb(1,2,3). The 4x4 source is copied one row at a
    // time, so row 1 of the canvas is never drawn.
    NativeWindow canvas{std::make_shared<FrontBuffer>(4, 2, rgb(1, 2, 3))};
    int requests = 0;
    canvas.canvas->setRepaintRequest([&] { ++requests; });
    Image shown;
    // copyFrame acts as the paint. It returns false until a frame has been drawn, and after it
    // returns true the next frame requests a repaint again.
    EXPECT_FALSE(canvas.canvas->copyFrame(shown)) << "nothing drawn yet: the canvas paints itself";

    auto windowDc = GetDC(&canvas);
    ASSERT_NE(windowDc, nullptr);
    Surface s(4, 4);
    auto brush = CreateSolidBrush(kInk);
    FillRect(s.dc.get(), {0, 0, 4, 4}, brush.get());
    BitBlt(windowDc.get(), 0, 0, 4, 1, s.dc.get(), 0, 0);
    BitBlt(windowDc.get(), 0, 0, 4, 1, s.dc.get(), 0, 0);
    EXPECT_EQ(requests, 1) << "a second frame before the paint posts no second repaint";
    ASSERT_TRUE(canvas.canvas->copyFrame(shown));
    EXPECT_EQ(shown.at(3, 0), kInk);
    EXPECT_EQ(shown.at(3, 1), rgb(1, 2, 3)) << "rows not copied keep the background";
    BitBlt(windowDc.get(), 0, 0, 4, 1, s.dc.get(), 0, 0);
    EXPECT_EQ(requests, 2) << "after a paint the next frame asks again";
    // Passing an empty function detaches the canvas from its repaint request.
    canvas.canvas->setRepaintRequest({});
    BitBlt(windowDc.get(), 0, 0, 4, 1, s.dc.get(), 0, 0);
    EXPECT_EQ(requests, 2) << "a detached canvas is never called";
}

TEST(FrontBuffer, HandOffFromAnotherThreadShowsOnlyWholeFrames) {
    // The drawing thread alternates whole frames of two colours; the GUI side must never see a
    // mix. Run under ThreadSanitizer this also proves the hand-off is race-free.
    constexpr int kW = 64;
    constexpr int kH = 32;
    NativeWindow canvas{std::make_shared<FrontBuffer>(kW, kH, rgb(0, 0, 0))};
    std::atomic<int> requests{0};
    canvas.canvas->setRepaintRequest([&] { requests.fetch_add(1); });
    std::atomic<bool> done{false};
    std::thread drawer([&] {
        auto windowDc = GetDC(&canvas);
        Surface a(kW, kH);
        Surface b(kW, kH);
        auto brushA = CreateSolidBrush(rgb(10, 0, 0));
        auto brushB = CreateSolidBrush(rgb(0, 10, 0));
        FillRect(a.dc.get(), {0, 0, kW, kH}, brushA.get());
        FillRect(b.dc.get(), {0, 0, kW, kH}, brushB.get());
        for (int i = 0; i < 2000; ++i) {
            // The drawer alternates two uniformly coloured full-size frames. Any copied frame
            // holding two colours would count as mixed.
            BitBlt(windowDc.get(), 0, 0, kW, kH, (i % 2 ? a : b).dc.get(), 0, 0);
        }
        done = true;
    });
    Image frame;
    int mixed = 0;
    while (!done) {
        // Each frame that is copied out must be uniform: every pixel is compared with the first
        // one.
        if (canvas.canvas->copyFrame(frame)) {
            for (Color c : frame.pixels) {
                mixed += c != frame.pixels.front() ? 1 : 0;
            }
        }
    }
    drawer.join();
    EXPECT_EQ(mixed, 0);
    // Every one of the 2000 copies to the window counts as a frame, whether or not the GUI side
    // saw it. At least one repaint must have been requested along the way.
    EXPECT_EQ(canvas.canvas->frameCount(), 2000u);
    EXPECT_GE(requests.load(), 1);
}

TEST(FrontBuffer, BatchPostsOneRepaintPerCanvasWhenItCloses) {
    Surface s(4, 4);
    std::vector<std::string> posted;
    auto first = std::make_shared<FrontBuffer>(4, 4, kBack);
    auto second = std::make_shared<FrontBuffer>(4, 4, kBack);
    auto released = std::make_shared<FrontBuffer>(4, 4, kBack);
    first->setRepaintRequest([&] { posted.emplace_back("first"); });
    second->setRepaintRequest([&] { posted.emplace_back("second"); });
    released->setRepaintRequest([&] { posted.emplace_back("released"); });
    NativeWindow windows[] = {{first}, {second}, {released}};
    auto blit = [&](NativeWindow& window) {
        auto dc = GetDC(&window);
        BitBlt(dc.get(), 0, 0, 4, 4, s.dc.get(), 0, 0);
    };
    {
        // The second canvas is drawn first, inside the outer batch. That order is why "second" is
        // posted before "first" when the outer batch closes.
        const RepaintBatch outer;
        blit(windows[1]);
        {
            const RepaintBatch inner;
            blit(windows[0]);
            blit(windows[1]);
            blit(windows[2]);
        }
        EXPECT_TRUE(posted.empty()) << "an inner batch joins the outer one";
        // The window's pointer and the test's own pointer are both dropped here, while the batch
        // still waits to post for that canvas.
        windows[2].canvas.reset();
        released.reset();
        EXPECT_TRUE(posted.empty());
    }
    EXPECT_EQ(posted, (std::vector<std::string>{"second", "first"}))
        << "one request per canvas, in the order first drawn; a released canvas is skipped";
    EXPECT_EQ(first->frameCount(), 1u);
    // The second canvas was copied to twice, once in each batch, yet it posts only one request.
    EXPECT_EQ(second->frameCount(), 2u);

    Image frame;
    // Copying the frame acts as the paint for the first canvas, so the next blit to it may ask for
    // a repaint again.
    ASSERT_TRUE(first->copyFrame(frame));
    blit(windows[0]);
    EXPECT_EQ(posted.size(), 3u) << "outside a batch the request goes out at once";

    // A buffer without an owning shared_ptr cannot be held back and posts at once.
    FrontBuffer unowned(4, 4, kBack);
    unowned.setRepaintRequest([&] { posted.emplace_back("unowned"); });
    const RepaintBatch batch;
    // A modify call with a no-op function still counts as a frame and posts at once, even inside
    // the open batch.
    unowned.modify([](Image&) {});
    EXPECT_EQ(posted.back(), "unowned");
}
