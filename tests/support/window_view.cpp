/*
 * Reads the real program's window from pixels. Control places come from clientRectOf. Bar heights
 * are found by scanning canvas columns upward. The channel canvas is matched against each built-in
 * picture tiled to the canvas size. CanvasView decodes and tiles once when it is built, so
 * classify only compares pixels, skipping those under the two buttons.
 */
#include "tests/support/window_view.h"

#include "assets/assets.h"
#include "runtime/draw/picture.h"
#include "tests/support/window_layout.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace hc::test {

namespace {

constexpr int kBarFloor = 63;
constexpr Color kMarker = rgb(255, 255, 255);

bool isBarColour(Color c) { // red at the top shading to yellow, no blue
    return c != kMarker && redOf(c) >= 250 && blueOf(c) <= 8;
}

bool inside(const ScreenRect& rect, int x, int y) {
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

} // namespace

std::pair<int, int> centreOf(std::string_view control) {
    const ScreenRect rect = clientRectOf(control);
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

ScreenRect onScreen(const ScreenRect& client, std::string_view control) {
    ScreenRect rect = clientRectOf(control);
    rect.x += client.x;
    rect.y += client.y;
    return rect;
}

int barTop(const Image& spectrum, int band) {
    int top = 0;
    // Band j covers columns 4j-3 to 4j-1, so band 1 is columns 1..3 and band 64 is 253..255; the
    // fourth column between bands is never read.
    for (int x = 4 * band - 3; x <= 4 * band - 1; ++x) {
        // A column with no bar colour at row 63 keeps 64. Otherwise the scan climbs while the
        // colour holds, so the marker or background above the bar stops it.
        int column = kBarFloor + 1;
        for (int y = kBarFloor; y >= 0 && isBarColour(spectrum.at(x, y)); --y) {
            column = y;
        }
        // The largest of the three tops is the highest row where all three columns show bar
        // colour: tops 10, 12 and 11 give 12.
        top = std::max(top, column);
    }
    return top;
}

CanvasView::CanvasView() {
    const ScreenRect canvas = clientRectOf("画板3");
    for (const char* button : {"按钮1", "按钮2"}) {
        ScreenRect rect = clientRectOf(button);
        // Shifted into canvas coordinates so classify can test them against canvas pixels
        // directly.
        rect.x -= canvas.x;
        rect.y -= canvas.y;
        covered_.push_back(rect);
    }
    const std::pair<CanvasPicture, std::span<const std::uint8_t>> pictures[] = {
        {CanvasPicture::Left, assets::leftPicture},
        {CanvasPicture::Right, assets::rightPicture},
        {CanvasPicture::Both, assets::bothPicture},
        {CanvasPicture::Idle, assets::idlePicture}};
    for (const auto& [kind, bytes] : pictures) {
        const auto picture = decodeJpeg(bytes);
        if (!picture) {
            throw std::logic_error("undecodable picture asset");
        }
        Image tiled(canvas.width, canvas.height);
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                // Tiled by modulo: with a picture 100 wide, canvas column 250 takes picture column
                // 50.
                tiled.at(x, y) = picture->at(x % picture->width, y % picture->height);
            }
        }
        expected_.emplace_back(kind, std::move(tiled));
    }
}

CanvasPicture CanvasView::classify(const Image& canvas) const {
    // Pictures of another size are skipped, and the first exact match wins; with none, the result
    // is Other.
    for (const auto& [kind, picture] : expected_) {
        if (canvas.width != picture.width || canvas.height != picture.height) {
            continue;
        }
        bool same = true;
        for (int y = 0; y < picture.height && same; ++y) {
            for (int x = 0; x < picture.width && same; ++x) {
                const bool hidden = std::any_of(covered_.begin(), covered_.end(),
                                                [&](const auto& r) { return inside(r, x, y); });
                same = hidden || canvas.at(x, y) == picture.at(x, y);
            }
        }
        if (same) {
            return kind;
        }
    }
    return CanvasPicture::Other;
}

} // namespace hc::test
