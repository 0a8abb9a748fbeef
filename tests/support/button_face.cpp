/*
 * Renders a Qt push button into an Image so tests can compare it with what the program draws, and
 * counts the pixels where two such images differ. drawnButton starts the QApplication once for the
 * whole process, lays a button out on a hidden window and copies its grab pixel by pixel.
 * facePixelsApart and framePixelsApart both use one comparison, each counting only one side of a
 * 3-pixel border.
 */
#include "tests/support/button_face.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace hc::test {

namespace {

// Reuses any QApplication already running. argc and argv are static because QApplication keeps
// references to them for as long as it lives.
void startToolkit() {
    if (QApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static char name[] = "headset-check-test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: the toolkit cannot be started twice in one process.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

} // namespace

Image drawnButton(std::string_view caption, int width, int height, bool enabled) {
    startToolkit();
    constexpr int kMargin = 10;
    QWidget window;
    QPalette palette = window.palette();
    // The window takes the button colour as its background, so whatever shows around the button's
    // rounded corners matches its face.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(width + 2 * kMargin, height + 2 * kMargin);
    // The window is the parent, so the button is deleted along with the window when the function
    // returns.
    auto* button = new QPushButton(
        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())), &window);
    // Without auto-default or default the button draws no default frame, and ClickFocus keeps it
    // from taking focus when the window is shown.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::ClickFocus);
    button->setGeometry(kMargin, kMargin, width, height);
    button->setEnabled(enabled);
    // Laid out and polished as a shown window, without appearing on the screen under test.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // RGB32 drops alpha, so each pixel read below is an opaque colour.
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Image face(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            // Only red, green and blue are kept, one at a time, in the Image's own colour format.
            face.at(x, y) =
                rgb(static_cast<unsigned>(qRed(pixel)), static_cast<unsigned>(qGreen(pixel)),
                    static_cast<unsigned>(qBlue(pixel)));
        }
    }
    return face;
}

namespace {

// Pixels that differ by more than a rounding step between two images of one size, counted inside
// the 3-pixel margin (`inside`) or on it; -1 for different sizes.
int pixelsApart(const Image& a, const Image& b, bool inside) {
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    constexpr int kFrame = 3;
    constexpr int kRounding = 8;
    int apart = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // With kFrame 3 and a width of 20, x from 3 through 16 counts as face and the rest as
            // frame.
            const bool inFace =
                x >= kFrame && x < a.width - kFrame && y >= kFrame && y < a.height - kFrame;
            if (inFace != inside) {
                continue;
            }
            const Color p = a.at(x, y);
            const Color q = b.at(x, y);
            const auto channel = [](unsigned u, unsigned v) {
                return std::abs(static_cast<int>(u) - static_cast<int>(v));
            };
            // A pixel counts as apart when its largest channel difference is above kRounding: a
            // difference of 9 counts, 8 does not.
            const int most = std::max({channel(redOf(p), redOf(q)), channel(greenOf(p), greenOf(q)),
                                       channel(blueOf(p), blueOf(q))});
            apart += most > kRounding ? 1 : 0;
        }
    }
    return apart;
}

} // namespace

int facePixelsApart(const Image& a, const Image& b) {
    return pixelsApart(a, b, true);
}

int framePixelsApart(const Image& a, const Image& b) {
    return pixelsApart(a, b, false);
}

} // namespace hc::test
