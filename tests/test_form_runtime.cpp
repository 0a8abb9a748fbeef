// The form runtime over Qt Widgets, in-process on the offscreen platform: window loading order,
// property access and clamps, timer period rules, nested waits, blocking waits, message boxes,
// closing, the exit routine, the canvas picture and the error stop.
#include "runtime/form/canvas_widget.h"
#include "runtime/form/form_runtime.h"
#include "runtime/form/trans_label_widget.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace hc;

namespace {

constexpr std::array kItems = {ComboItem{"one", 1}, ComboItem{"two", 2}, ComboItem{"two again", 2}};

// A 4 x 3 uncompressed 32-bit BMP whose every pixel has its own colour: red = 40 x, green =
// 60 y, blue 7.
std::vector<std::uint8_t> smallBmp() {
    constexpr int kWidth = 4;
    constexpr int kHeight = 3;
    std::vector<std::uint8_t> file(54 + kWidth * kHeight * 4, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    file[26] = 1;
    file[28] = 32;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Rows are stored bottom-up.
            const std::size_t at = 54 + (static_cast<std::size_t>(kHeight - 1 - y) * kWidth +
                                         static_cast<std::size_t>(x)) *
                                            4;
            file[at] = 7;
            file[at + 1] = static_cast<std::uint8_t>(60 * y);
            file[at + 2] = static_cast<std::uint8_t>(40 * x);
        }
    }
    return file;
}

const std::vector<std::uint8_t>& pictureBytes() {
    static const std::vector<std::uint8_t> bytes = smallBmp();
    return bytes;
}

const std::array kControls = {
    ControlDefinition{.name = "button",
                      .kind = ControlKind::Button,
                      .x = 1,
                      .y = 2,
                      .width = 50,
                      .height = 24,
                      .text = "go"},
    ControlDefinition{.name = "box",
                      .kind = ControlKind::ComboBox,
                      .x = 0,
                      .y = 40,
                      .width = 80,
                      .height = 20,
                      .items = kItems},
    ControlDefinition{.name = "timer", .kind = ControlKind::Timer, .periodMs = 0},
    ControlDefinition{.name = "ticker", .kind = ControlKind::Timer, .periodMs = 40},
    ControlDefinition{.name = "status", .kind = ControlKind::StatusBar, .text = "ready"},
    ControlDefinition{.name = "group",
                      .kind = ControlKind::GroupBox,
                      .x = 100,
                      .y = 0,
                      .width = 60,
                      .height = 60,
                      .text = "g"},
    ControlDefinition{.name = "canvas",
                      .kind = ControlKind::DrawPanel,
                      .parent = "group",
                      .x = 3,
                      .y = 4,
                      .width = 6,
                      .height = 5,
                      .background = rgb(1, 2, 3),
                      .picture = pictureBytes()},
};

const std::array kEvents = {
    EventBinding{"", EventKind::Created, "created"},
    EventBinding{"", EventKind::CanClose, "canClose"},
    EventBinding{"", EventKind::Destroyed, "destroyed"},
    EventBinding{"button", EventKind::Clicked, "clicked"},
    EventBinding{"timer", EventKind::Periodic, "tick"},
    EventBinding{"ticker", EventKind::Periodic, "ticker"},
    EventBinding{"box", EventKind::ListItemSelected, "selected"},
};

const WindowDefinition kWindow{.caption = "test",
                               .outerWidth = 206,
                               .outerHeight = 130,
                               .clientWidth = 200,
                               .clientHeight = 100,
                               .controls = kControls,
                               .events = kEvents};

int argc = 1;
char arg0[] = "test_form_runtime";
char* argv[] = {arg0, nullptr};

class FormRuntimeTest : public ::testing::Test {
protected:
    FormRuntime form{argc, argv};
    std::vector<std::string> log;
    HandlerTable handlers;

    void SetUp() override {
        for (const char* name :
             {"created", "canClose", "destroyed", "clicked", "tick", "selected"}) {
            handlers[name] = [this, name](const EventArgs&) {
                log.emplace_back(name);
            };
        }
        handlers["ticker"] = [](const EventArgs&) {
        };
    }

    void load() { form.loadStartWindow(kWindow, handlers); }

    QWidget* widget(std::string_view name) {
        return static_cast<QWidget*>(form.nativeObject(name));
    }
    QTimer* timer(std::string_view name) { return static_cast<QTimer*>(form.nativeObject(name)); }
    QWidget* window() { return widget("button")->window(); }

    int count(const std::string& name) {
        return static_cast<int>(std::count(log.begin(), log.end(), name));
    }
};

// Sees the application's events while it lives.
class EventWatcherForTest : public QObject {
public:
    explicit EventWatcherForTest(std::function<void(QObject*, QEvent*)> watch)
        : watch_(std::move(watch)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        watch_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> watch_;
};

// Accepts the next modal box once it is open, recording its title and text.
void acceptNextBox(QString* title, QString* text, int afterMs = 50) {
    QTimer::singleShot(afterMs, [title, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        if (title != nullptr) {
            *title = box->windowTitle();
        }
        if (text != nullptr) {
            *text = box->text();
        }
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

TEST_F(FormRuntimeTest, CreatedRunsHiddenWithTimersStartedThenTheWindowIsShown) {
    bool visibleInCreated = true;
    bool tickerActiveInCreated = false;
    bool timerActiveInCreated = true;
    handlers["created"] = [&](const EventArgs&) {
        visibleInCreated = window()->isVisible();
        tickerActiveInCreated = timer("ticker")->isActive();
        timerActiveInCreated = timer("timer")->isActive();
    };
    load();
    EXPECT_FALSE(visibleInCreated);
    EXPECT_TRUE(tickerActiveInCreated) << "a timer with a period above 0 ticks from creation";
    EXPECT_FALSE(timerActiveInCreated) << "a timer with period 0 stays stopped";
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->size(), QSize(200, 100));
    EXPECT_EQ(window()->minimumSize(), window()->maximumSize()) << "the window cannot be resized";
    EXPECT_FALSE(window()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(FormRuntimeTest, PropertiesReadAndWriteByIndexWithClamps) {
    load();
    EXPECT_EQ(propertyInt(form.readProperty("button", property::kWidth)), 50);
    EXPECT_EQ(propertyInt(form.readProperty("button", property::kHeight)), 24);
    EXPECT_EQ(propertyInt(form.readProperty("canvas", property::kWidth)), 6);
    EXPECT_EQ(propertyInt(form.readProperty("canvas", property::kHeight)), 5);

    form.setDisabled("button", true);
    EXPECT_FALSE(widget("button")->isEnabled());
    EXPECT_EQ(propertyInt(form.readProperty("button", property::kDisabled)), 1);
    form.setDisabled("button", false);
    EXPECT_TRUE(widget("button")->isEnabled());

    form.setCaption("button", "播放中");
    EXPECT_EQ(std::get<std::string>(form.readProperty("button", property::kCaptionOrPicture)),
              "播放中");

    EXPECT_EQ(form.comboItemCount("box"), 3);
    const struct {
        int index;
        std::int32_t value;
    } items[] = {{-1, -1}, {0, 1}, {1, 2}, {2, 2}, {3, -1}};
    for (const auto& item : items) {
        EXPECT_EQ(form.comboItemValue("box", item.index), item.value) << item.index;
    }
    EXPECT_EQ(propertyInt(form.readProperty("box", property::kCurrentSelection)), -1)
        << "no selection until one is written";
    const struct {
        std::int32_t written;
        std::int32_t read;
    } selections[] = {{1, 1}, {2, 2}, {7, 2}, {-5, -1}, {0, 0}};
    for (const auto& selection : selections) {
        form.writeProperty("box", property::kCurrentSelection, selection.written);
        EXPECT_EQ(propertyInt(form.readProperty("box", property::kCurrentSelection)),
                  selection.read)
            << selection.written;
    }
    EXPECT_EQ(static_cast<QComboBox*>(widget("box"))->currentText(), QStringLiteral("one"));

    EXPECT_EQ(form.readProperty("nothing", property::kWidth).index(), 0u);
    EXPECT_EQ(form.comboItemValue("nothing", 0), -1);
    EXPECT_EQ(form.controlWindowHandle("nothing"), nullptr);
    ASSERT_NE(form.controlWindowHandle("canvas"), nullptr);
    EXPECT_NE(form.controlWindowHandle("canvas")->canvas, nullptr);
}

TEST_F(FormRuntimeTest, WritingTheSelectionRaisesNoEvent) {
    bool selected = false;
    handlers["selected"] = [&](const EventArgs&) {
        selected = true;
    };
    load();
    form.writeProperty("box", property::kCurrentSelection, std::int32_t{1});
    form.delayWithEvents(20);
    EXPECT_FALSE(selected);
}

TEST_F(FormRuntimeTest, StatusBarDocksAtTheBottomAndTakesPartZeroOnly) {
    load();
    QWidget* bar = widget("status");
    EXPECT_EQ(bar->x(), 0);
    EXPECT_EQ(bar->width(), 200);
    EXPECT_EQ(bar->y() + bar->height(), 100);
    form.setStatusText("status", 1, "ignored");
    form.setStatusText("status", 0, "已经录制时间(秒):0");
    const auto labels = bar->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text(), QStringLiteral("已经录制时间(秒):0"));
}

// Parts added at run time are addressed by name: each at its place right of part 0 (one added
// before another stands left of it), a long text shortened within the part's own width (in the
// middle where asked, its label kept) with the whole as its tool tip, no part overlapping another,
// and a post from another thread shown by the GUI thread.
TEST_F(FormRuntimeTest, AddedStatusPartsByNameShareTheBarWithoutOverlapping) {
    load();
    QWidget* bar = widget("status");
    EXPECT_FALSE(form.addStatusPart("no such bar", "level", {}));
    ASSERT_TRUE(form.addStatusPart("status", "level", {.keepHead = true, .leastEms = 0}));
    ASSERT_TRUE(form.addStatusPart("status", "devices",
                                   {.label = "in: ", .elideMiddle = true, .leastEms = 1}, "level"));
    EXPECT_FALSE(form.addStatusPart("status", "level", {})) << "a name is taken once";
    EXPECT_EQ(form.statusPartPost("status", "none"), nullptr);
    const std::shared_ptr<TextPost> level = form.statusPartPost("status", "level");
    ASSERT_NE(level, nullptr);

    const std::string longName = std::string(40, 'm') + "-2";
    form.setStatusPartText("status", "devices", longName);
    std::thread([level] { level->post("-12 dB ok"); }).join();
    form.delayWithEvents(50);

    const auto labelStarting = [bar](const QString& text) -> QLabel* {
        for (QLabel* label : bar->findChildren<QLabel*>()) {
            if (label->text().startsWith(text)) {
                return label;
            }
        }
        return nullptr;
    };
    QLabel* part0 = labelStarting(QStringLiteral("re"));
    QLabel* levelPart = labelStarting(QStringLiteral("-12 dB ok"));
    QLabel* devicesPart = labelStarting(QStringLiteral("in: "));
    ASSERT_NE(part0, nullptr);
    ASSERT_NE(levelPart, nullptr);
    ASSERT_NE(devicesPart, nullptr);
    // Left to right, each within the bar, none reaching into the next.
    EXPECT_LE(part0->geometry().right(), devicesPart->x());
    EXPECT_LE(devicesPart->geometry().right(), levelPart->x());
    EXPECT_LE(levelPart->geometry().right(), bar->width());
    for (QLabel* label : {part0, devicesPart, levelPart}) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->text().toStdString() << " is cut rather than shortened";
    }
    // Shortened in the middle: the end that tells devices apart stays.
    EXPECT_TRUE(devicesPart->text().contains(QChar(0x2026))) << devicesPart->text().toStdString();
    EXPECT_TRUE(devicesPart->text().endsWith(QStringLiteral("-2")))
        << devicesPart->text().toStdString();
    EXPECT_EQ(levelPart->text(), QStringLiteral("-12 dB ok")) << "the verdict's part is whole";
    EXPECT_EQ(devicesPart->toolTip().toStdString(), "in: " + longName);
    EXPECT_EQ(form.statusPartText("status", "devices"), "in: " + longName);
    EXPECT_EQ(form.statusPartText("status", "level"), "-12 dB ok");
    EXPECT_EQ(form.statusText("status", 0), "ready");
    form.setStatusPartText("status", "devices", "mic");
    EXPECT_EQ(devicesPart->text(), QStringLiteral("in: mic"));
    EXPECT_TRUE(devicesPart->toolTip().isEmpty());
}

// The period rules with generous margins: a tick is expected a whole period after a write, never
// within half of one.
TEST_F(FormRuntimeTest, TimerPeriodRules) {
    constexpr int kPeriodMs = 400;
    load();
    form.setTimerPeriod("timer", kPeriodMs);
    form.delayWithEvents(kPeriodMs / 2);
    EXPECT_EQ(count("tick"), 0) << "the first tick comes one period after the write";
    // The same period again must not restart the timer: the tick still comes at 400 ms, not at
    // 600 ms.
    form.setTimerPeriod("timer", kPeriodMs);
    form.delayWithEvents(kPeriodMs / 2 + kPeriodMs / 4);
    EXPECT_EQ(count("tick"), 1);
    EXPECT_EQ(propertyInt(form.readProperty("timer", property::kTimerPeriod)), kPeriodMs);

    // A new period restarts the timer with its first tick one (new) period later.
    form.setTimerPeriod("timer", kPeriodMs * 2);
    form.delayWithEvents(kPeriodMs + kPeriodMs / 4);
    EXPECT_EQ(count("tick"), 1);
    form.delayWithEvents(kPeriodMs);
    EXPECT_EQ(count("tick"), 2);

    for (std::int32_t stop : {0, -5}) {
        form.setTimerPeriod("timer", kPeriodMs / 4);
        form.writeProperty("timer", property::kTimerPeriod, stop);
        EXPECT_EQ(propertyInt(form.readProperty("timer", property::kTimerPeriod)), 0);
        const int before = count("tick");
        form.delayWithEvents(kPeriodMs);
        EXPECT_EQ(count("tick"), before) << "period " << stop << " stops the timer";
    }
}

TEST_F(FormRuntimeTest, DelayRunsHandlersNestedAndReturnsAfterTheTime) {
    constexpr int kOuterMs = 300;
    constexpr int kInnerMs = 100;
    qint64 outerElapsed = 0;
    handlers["clicked"] = [&](const EventArgs&) {
        log.emplace_back("click start");
        QElapsedTimer elapsed;
        elapsed.start();
        form.delayWithEvents(kOuterMs);
        outerElapsed = elapsed.elapsed();
        log.emplace_back("click end");
    };
    handlers["tick"] = [&](const EventArgs&) {
        form.setTimerPeriod("timer", 0);
        log.emplace_back("tick start");
        form.delayWithEvents(kInnerMs);
        log.emplace_back("tick end");
    };
    load();
    form.setTimerPeriod("timer", 50);
    static_cast<QPushButton*>(widget("button"))->click();
    EXPECT_EQ(log, (std::vector<std::string>{"created", "click start", "tick start", "tick end",
                                             "click end"}));
    EXPECT_GT(outerElapsed, kOuterMs);

    QElapsedTimer zero;
    zero.start();
    form.delayWithEvents(0);
    form.delayWithEvents(-10);
    EXPECT_LT(zero.elapsed(), kInnerMs) << "a wait of 0 or less returns at once";
}

TEST_F(FormRuntimeTest, WaitingLeavesTheProcessorIdle) {
    load();
    form.setTimerPeriod("ticker", 0);
    const std::clock_t cpuBefore = std::clock();
    form.delayWithEvents(2000);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    // A loop that polls without sleeping burns the whole 2 s; an idle wait needs a few ms.
    EXPECT_LT(cpuSeconds, 0.2);
}

TEST_F(FormRuntimeTest, MessageBoxKeepsEventsFlowingAndHasADefaultTitle) {
    // The timer's handler closes the box once it has run three times with the box open: those runs
    // are what shows that events kept flowing, however late a busy machine serves the timer. Were
    // they to stop, a fallback closes the box after 10 s, and the count tells.
    QString title;
    QString text;
    int ticksWithBoxOpen = 0;
    handlers["tick"] = [&](const EventArgs&) {
        log.emplace_back("tick");
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || ++ticksWithBoxOpen != 3) {
            return;
        }
        title = box->windowTitle();
        text = box->text();
        QMetaObject::invokeMethod(box->button(QMessageBox::Ok), "click", Qt::QueuedConnection);
    };
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    load();
    form.setTimerPeriod("timer", 30);
    fallback.start(10000);
    EXPECT_EQ(form.messageBox("没有可用的录音通道！"), box::kAnswerOk);
    fallback.stop();
    EXPECT_GE(ticksWithBoxOpen, 3) << "the timer stopped ticking while the box was open";
    EXPECT_EQ(title, QStringLiteral("信息："));
    EXPECT_EQ(text, QStringLiteral("没有可用的录音通道！"));

    acceptNextBox(&title, nullptr);
    form.messageBox("x", box::kOk, "信息");
    EXPECT_EQ(title, QStringLiteral("信息"));
}

// The buttons of the next modal box once it is open, by text in their order, then a click on
// the one that reads `answer`.
void answerNextBox(std::vector<QString>* texts, const QString& answer) {
    QTimer::singleShot(50, [texts, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            texts->push_back(button->text());
            chosen = button->text() == answer ? button : chosen;
        }
        if (chosen != nullptr) {
            chosen->click();
        } else {
            box->close();
        }
    });
}

// The window speaks Chinese, so do its boxes, whatever the desktop's language and theme.
TEST_F(FormRuntimeTest, MessageBoxButtonsReadInChinese) {
    load();
    const struct {
        std::vector<QString> texts; // in any order
        const char* click;
        int buttons;
        int answer;
    } rows[] = {
        {{"确定"}, "确定", box::kOk, box::kAnswerOk},
        {{"确定"}, "确定", box::kOk | box::kSystemModal, box::kAnswerOk},
        {{"确定", "取消"}, "取消", box::kOkCancel, box::kAnswerCancel},
        {{"确定", "取消"}, "确定", box::kOkCancel, box::kAnswerOk},
        {{"是", "否"}, "是", box::kYesNo, box::kAnswerYes},
        {{"是", "否"}, "否", box::kYesNo, box::kAnswerNo},
    };
    for (const auto& row : rows) {
        std::vector<QString> texts;
        answerNextBox(&texts, QString::fromUtf8(row.click));
        EXPECT_EQ(form.messageBox("没有可用的录音通道！", row.buttons), row.answer)
            << row.buttons << " " << row.click;
        std::sort(texts.begin(), texts.end());
        std::vector<QString> expected = row.texts;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(texts, expected) << row.buttons;
    }
}

// A handler that waits with sleepBlocking: for that time no handler runs (timers do not fire;
// clicks and a close that arrive are held back), while the window keeps painting: the caption
// written before the wait and a canvas drawn by another thread during it reach the screen. What
// was held back follows the wait in order, each handler after the one before has returned.
TEST_F(FormRuntimeTest, BlockingWaitPaintsButRunsNoHandlerUntilItEnds) {
    // Long enough that the canvas drawn a quarter in is painted before the end on a busy machine.
    constexpr int kWaitMs = 1600;
    using Clock = std::chrono::steady_clock;
    bool aliveAtFirstEnd = false;
    int clicks = 0;
    // Set on the GUI thread around the first handler's wait: a paint seen while it is set was
    // made by the wait's own event processing.
    bool waiting = false;
    Clock::time_point firstWaitBegan{};
    Clock::time_point firstWaitEnded{};
    // The canvas's front buffer, and its frame count before the drawer's frame (taken once the
    // window is loaded).
    std::shared_ptr<gdi::FrontBuffer> canvas;
    std::uint64_t framesBefore = 0;
    std::thread drawer;
    handlers["tick"] = [&](const EventArgs&) {
        log.emplace_back("tick");
    };
    handlers["clicked"] = [&](const EventArgs&) {
        log.emplace_back("click start");
        if (++clicks == 1) {
            form.setCaption("button", "正在回播,请收听");
            form.setTimerPeriod("timer", 30);
            auto* button = widget("button");
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
            QMetaObject::invokeMethod(window(), "close", Qt::QueuedConnection);
            drawer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs / 4));
                canvas->modify([](Image& frame) {
                    std::fill(frame.pixels.begin(), frame.pixels.end(), rgb(200, 10, 10));
                });
            });
            waiting = true;
            firstWaitBegan = Clock::now();
            form.sleepBlocking(kWaitMs);
            firstWaitEnded = Clock::now();
            waiting = false;
            aliveAtFirstEnd = form.windowAlive();
        } else {
            form.sleepBlocking(kWaitMs / 4);
        }
        log.emplace_back("click end");
    };
    load();
    canvas = form.controlWindowHandle("canvas")->canvas;
    ASSERT_NE(canvas, nullptr);
    framesBefore = canvas->frameCount();

    // What the screen got during the wait: the button's captions, and for each paint of the
    // canvas the frame count it painted from. The canvas copies its frame after this watcher has
    // seen the event, so a count past framesBefore here means that paint showed the drawing
    // (a clock read on each thread could not tell: the drawer may be paused between drawing and
    // reading its clock while the only paint happens).
    std::vector<QString> captionsPainted;
    std::vector<std::uint64_t> canvasFramesPainted;
    EventWatcherForTest watcher([&](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::Paint || !waiting) {
            return;
        }
        if (watched == widget("button")) {
            captionsPainted.push_back(static_cast<QPushButton*>(watched)->text());
        } else if (watched == widget("canvas")) {
            canvasFramesPainted.push_back(canvas->frameCount());
        }
    });
    form.delayWithEvents(50); // the first paint of everything
    log.clear();

    static_cast<QPushButton*>(widget("button"))->click();
    drawer.join();
    EXPECT_EQ(log, (std::vector<std::string>{"click start", "click end"}))
        << "nothing ran inside the wait";
    EXPECT_TRUE(aliveAtFirstEnd) << "the close waited for the end of the wait";
    EXPECT_GE(firstWaitEnded - firstWaitBegan, std::chrono::milliseconds(kWaitMs));
    EXPECT_THAT(captionsPainted, ::testing::Contains(QStringLiteral("正在回播,请收听")))
        << "the new caption was not painted during the wait";
    EXPECT_THAT(canvasFramesPainted, ::testing::Contains(::testing::Gt(framesBefore)))
        << "the canvas drawn during the wait was not painted during it";

    // The two clicks and the close, in order, each after the handler before it has returned;
    // the timer's ticks only between handlers.
    form.runMessageLoop();
    std::vector<std::string> handlersRun;
    bool tickInsideAHandler = false;
    bool inside = false;
    for (const std::string& entry : log) {
        if (entry == "tick") {
            tickInsideAHandler = tickInsideAHandler || inside;
            continue;
        }
        inside = entry == "click start";
        handlersRun.push_back(entry);
    }
    EXPECT_EQ(handlersRun,
              (std::vector<std::string>{"click start", "click end", "click start", "click end",
                                        "click start", "click end", "canClose", "destroyed"}));
    EXPECT_FALSE(tickInsideAHandler);
}

TEST_F(FormRuntimeTest, TimersFireOnceRightAfterABlockingWaitAndNotInsideIt) {
    load();
    form.setTimerPeriod("timer", 30);
    form.sleepBlocking(400);
    EXPECT_EQ(count("tick"), 0);
    form.delayWithEvents(100);
    // Catching up the wait would make about 13 ticks; once overdue, then every 30 ms, makes 4.
    EXPECT_GE(count("tick"), 1);
    EXPECT_LE(count("tick"), 5);

    QElapsedTimer elapsed;
    elapsed.start();
    form.sleepBlocking(0);
    form.sleepBlocking(-5);
    EXPECT_LT(elapsed.elapsed(), 100) << "a wait of 0 or less returns at once";
}

TEST_F(FormRuntimeTest, ClosingRaisesCanCloseThenDestroyedAndEndsTheLoopBeforeTheExitRoutine) {
    int exitCalls = 0;
    bool aliveAtExit = true;
    form.registerExitRoutine([&] {
        ++exitCalls;
        aliveAtExit = form.windowAlive();
        log.emplace_back("exit");
    });
    load();
    QTimer::singleShot(20, [this] { window()->close(); });
    EXPECT_EQ(form.runMessageLoop(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"created", "canClose", "destroyed", "exit"}));
    EXPECT_EQ(exitCalls, 1);
    EXPECT_FALSE(aliveAtExit);
    // Everything on the gone window is a harmless no-op now.
    form.setCaption("button", "x");
    form.setTimerPeriod("timer", 10);
    EXPECT_EQ(form.readProperty("button", property::kWidth).index(), 0u);
    EXPECT_EQ(form.controlWindowHandle("canvas"), nullptr);
}

TEST_F(FormRuntimeTest, CanCloseMayRefuse) {
    bool refuse = true;
    handlers["canClose"] = [&](const EventArgs& args) {
        log.emplace_back("canClose");
        if (refuse && args.allowClose != nullptr) {
            *args.allowClose = false;
        }
    };
    load();
    window()->close();
    EXPECT_TRUE(form.windowAlive());
    EXPECT_EQ(count("destroyed"), 0);
    refuse = false;
    window()->close();
    EXPECT_FALSE(form.windowAlive());
    EXPECT_EQ(count("destroyed"), 1);
}

TEST_F(FormRuntimeTest, WaitEndsEarlyWhenTheWindowCloses) {
    bool aliveAfterWait = true;
    handlers["clicked"] = [&](const EventArgs&) {
        form.delayWithEvents(60000);
        aliveAfterWait = form.windowAlive();
    };
    load();
    QTimer::singleShot(0, [this] { static_cast<QPushButton*>(widget("button"))->click(); });
    QTimer::singleShot(100, [this] { window()->close(); });
    QElapsedTimer elapsed;
    elapsed.start();
    form.runMessageLoop();
    EXPECT_FALSE(aliveAfterWait);
    EXPECT_LT(elapsed.elapsed(), 30000);
}

TEST_F(FormRuntimeTest, CanvasTilesItsPictureAndFallsBackToItsBackground) {
    load();
    auto* canvas = static_cast<CanvasWidget*>(widget("canvas"));
    const auto pixelOf = [](const QImage& image, int x, int y) {
        return image.pixel(x, y) & 0xFFFFFFu;
    };
    const auto expected = [](int x, int y) {
        return static_cast<unsigned>((40 * (x % 4)) << 16 | (60 * (y % 3)) << 8 | 7);
    };
    QImage shown = canvas->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(6, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(pixelOf(shown, x, y), expected(x, y)) << x << "," << y;
        }
    }

    // The canvas keeps its own copy: the caller's bytes may go away at once.
    std::vector<std::uint8_t> broken = pictureBytes();
    broken.resize(20);
    form.setPicture("canvas", broken);
    broken.clear();
    shown = canvas->grab().toImage();
    EXPECT_EQ(pixelOf(shown, 0, 0), 0x010203u) << "an undecodable picture shows the background";
    EXPECT_EQ(pixelOf(shown, 5, 4), 0x010203u);

    std::vector<std::uint8_t> good = pictureBytes();
    form.setPicture("canvas", good);
    good.assign(good.size(), 0);
    shown = canvas->grab().toImage();
    EXPECT_EQ(pixelOf(shown, 5, 4), expected(5, 4)) << "the next good picture recovers";
}

// Where the icon theme has no icon of the name, every window of the program shows the pictures it
// was given, each size its own.
TEST_F(FormRuntimeTest, ProgramIconFallsBackToTheGivenPictures) {
    const auto png = [](int side, QColor colour) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    const std::vector<std::uint8_t> small = png(16, Qt::red);
    const std::vector<std::uint8_t> large = png(32, Qt::blue);
    const std::array<std::span<const std::uint8_t>, 2> pngs = {small, large};
    form.setProgramIcon("no-such-icon-in-any-theme", pngs);
    load();
    const QIcon icon = window()->windowIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    EXPECT_EQ(icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(icon.pixmap(32).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

// Pixels of two equally sized images that differ by more than the rounding of blending text in
// one step or two (2 of 255 in some channel).
int pixelsApart(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    int apart = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            apart += most > 2 ? 1 : 0;
        }
    }
    return apart;
}

TEST_F(FormRuntimeTest, TransparentLabelShowsItsTextAsAPlainLabelWouldAfterEveryChange) {
    // Each label sits on a coloured backdrop; the transparent label keeps a drawn copy of its
    // text, which must follow every change.
    QWidget ours;
    QWidget plain;
    for (QWidget* backdrop : {&ours, &plain}) {
        backdrop->resize(200, 40);
        backdrop->setAutoFillBackground(true);
        QPalette palette = backdrop->palette();
        palette.setColor(QPalette::Window, QColor(30, 120, 150));
        backdrop->setPalette(palette);
    }
    auto* label = new TransLabelWidget("first text", &ours);
    auto* reference = new QLabel("first text", &plain);
    reference->setAttribute(Qt::WA_TranslucentBackground);
    QPalette black = reference->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    reference->setPalette(black);
    reference->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const std::vector<std::pair<std::string, std::function<void(QLabel*)>>> changes = {
        {"as created",
         [](QLabel*) {
         }},
        {"new text",
         [](QLabel* l) {
             l->setText("second, longer text");
         }},
        {"new size",
         [](QLabel* l) {
             l->resize(90, 30);
         }},
        {"disabled",
         [](QLabel* l) {
             l->setEnabled(false);
         }},
        {"bigger font",
         [](QLabel* l) {
             QFont font = l->font();
             font.setPointSize(font.pointSize() + 4);
             l->setFont(font);
         }},
    };
    for (const auto& [what, change] : changes) {
        change(label);
        change(reference);
        EXPECT_EQ(pixelsApart(ours.grab().toImage(), plain.grab().toImage()), 0) << what;
    }
}

// Bindings are checked against the handlers and the controls before a window is built: each row
// is the test window's bindings with one or two spelt differently, and the lines that must name
// them.
TEST(EventBindings, EveryBindingMustNameAHandlerAndAControl) {
    struct Row {
        const char* what;
        std::vector<EventBinding> events;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"as defined", {kEvents.begin(), kEvents.end()}, {}},
        {"handler misspelt",
         {{"", EventKind::Created, "created"}, {"button", EventKind::Clicked, "click"}},
         {R"(event Clicked of control "button": no handler named "click")"}},
        {"window event without handler",
         {{"", EventKind::Destroyed, "destroy"}},
         {R"(event Destroyed of the window: no handler named "destroy")"}},
        {"control misspelt", // its handler exists, but the event could never be raised
         {{"buton", EventKind::Clicked, "clicked"}},
         {R"(event Clicked of control "buton": the definition has no such control)"}},
        {"both, in definition order",
         {{"timer", EventKind::Periodic, "tock"}, {"boxx", EventKind::ListItemSelected, "x"}},
         {R"(event Periodic of control "timer": no handler named "tock")",
          R"(event ListItemSelected of control "boxx": the definition has no such control)"}},
        {"handler names are case-sensitive",
         {{"ticker", EventKind::Periodic, "Ticker"}},
         {R"(event Periodic of control "ticker": no handler named "Ticker")"}},
    };
    HandlerTable handlers;
    for (const char* name :
         {"created", "canClose", "destroyed", "clicked", "tick", "ticker", "selected"}) {
        handlers[name] = [](const EventArgs&) {
        };
    }
    for (const Row& row : rows) {
        WindowDefinition window = kWindow;
        window.events = row.events;
        EXPECT_EQ(unresolvedBindings(window, handlers), row.expected) << row.what;
    }
}

// A window with a binding that matches no handler is refused before any handler runs (the created
// one would end with 3, a loaded window with 4): the error stop, naming the binding.
TEST(EventBindings, LoadingAWindowWithAnUnknownHandlerStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::array events = {EventBinding{"", EventKind::Created, "created"},
                               EventBinding{"button", EventKind::Clicked, "onButtonClicked"}};
    WindowDefinition window = kWindow;
    window.events = events;
    EXPECT_EXIT(
        {
            FormRuntime form(argc, argv);
            HandlerTable handlers;
            handlers["created"] = [](const EventArgs&) {
                std::_Exit(3);
            };
            handlers["clicked"] = [](const EventArgs&) {
            };
            acceptNextBox(nullptr, nullptr);
            form.loadStartWindow(window, handlers);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(255),
        "运行时出错!\n错误信息：载入启动窗口失败\n"
        R"(event Clicked of control "button": no handler named "onButtonClicked")");
}

TEST(RuntimeStop, ShowsTheErrorAndEndsWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FormRuntime form(argc, argv);
            QString title;
            acceptNextBox(&title, nullptr);
            form.runtimeStop("载入启动窗口失败", 5);
        },
        ::testing::ExitedWithCode(255), "运行时出错!\n错误代码：5\n错误信息：载入启动窗口失败");
}
