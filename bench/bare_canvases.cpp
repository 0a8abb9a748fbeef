// The floor of the live monitor's drawing cost: a Qt window with two canvases the size of the
// trace and the spectrum, given a new frame 31.25 times a second from another thread and
// repainted, as the program does, with nothing else. Runs until closed or killed.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Canvas : public QWidget {
public:
    Canvas(QWidget* parent, int width, int height)
        : QWidget(parent), frame_(width, height, QImage::Format_RGB32) {
        resize(width, height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        frame_.fill(Qt::darkCyan);
    }
    void nextFrame(int n) { frame_.fill(QColor(n % 256, 100, 150)); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).drawImage(0, 0, frame_); }

private:
    QImage frame_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare canvases"));
    window.setFixedSize(574, 280);
    auto* trace = new Canvas(&window, 256, 110);
    trace->move(16, 111);
    auto* spectrum = new Canvas(&window, 256, 64);
    spectrum->move(16, 27);
    window.show();
    std::atomic<bool> stop{false};
    std::thread blocks([&] {
        constexpr std::chrono::microseconds kBlock{32000};
        auto next = std::chrono::steady_clock::now();
        for (int n = 1; !stop; ++n) {
            next += kBlock;
            std::this_thread::sleep_until(next);
            for (Canvas* canvas : {trace, spectrum}) {
                QMetaObject::invokeMethod(
                    canvas,
                    [canvas, n] {
                        canvas->nextFrame(n);
                        canvas->update();
                    },
                    Qt::QueuedConnection);
            }
        }
    });
    const int code = QApplication::exec();
    stop = true;
    blocks.join();
    return code;
}
