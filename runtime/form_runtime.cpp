/*
 * Builds a fixed-size Qt window from a WindowDefinition, keeps each control by name in a table,
 * and routes button clicks, combo choices, timer ticks and label releases to handlers looked up by
 * (control name, event kind). The constructor creates the application and a post box.
 * loadStartWindow then binds handlers, builds the window, starts timers, raises Created and shows
 * the window. runMessageLoop runs until the close path exits the loop, then releases the table and
 * window and runs the exit routine. Once the window is closed, every lookup by name finds nothing,
 * so property access on a closed form does nothing.
 */
#include "runtime/form_runtime.h"

#include "app/desktop/app_icon.h"
#include "runtime/canvas_widget.h"
#include "runtime/trans_label_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace hc {

// An int32 is returned as it is and a bool as 1 or 0; any other alternative, such as a string or a
// byte span, reads as 0.
std::int32_t propertyInt(const PropertyValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        return *i;
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? 1 : 0;
    }
    return 0;
}

namespace {

// Converts by explicit length, so the view need not be null-terminated and exactly its size bytes
// are decoded as UTF-8.
QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The installed program finds its icon in the theme; started from anywhere else (the build tree,
// an unusual prefix) the window shows the same icon from the program itself.
QIcon builtInIcon() {
    QIcon icon;
    // Each embedded PNG adds one size to the same icon.
    for (const std::span<const std::uint8_t> png : appicon::allSizes()) {
        QPixmap pixmap;
        pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The top-level window: asks the runtime whether it may close.
class WindowWidget : public QWidget {
public:
    explicit WindowWidget(std::function<bool()> onClose) : onClose_(std::move(onClose)) {}

protected:
    // Accepting lets the window close; ignoring keeps it open. onCloseRequested ignores the close
    // when a CanClose handler clears allowClose.
    void closeEvent(QCloseEvent* event) override {
        if (onClose_()) {
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    std::function<bool()> onClose_;
};

// One entry of the control table. widget is a QPointer, so it reads as null once Qt deletes the
// widget. A Timer has timer and periodMs but no widget, a StatusBar keeps its single text part in
// statusPart, and a DrawPanel copies its canvas's native window into native.
struct Control {
    const ControlDefinition* definition = nullptr;
    QPointer<QWidget> widget;
    QTimer* timer = nullptr; // owned by the window widget
    int periodMs = 0;
    QLabel* statusPart = nullptr;
    gdi::NativeWindow native; // for controls without a canvas: a window with nothing to draw on
};

} // namespace

// State shared by all FormRuntime methods. alive is true from the end of a successful build until
// a close is accepted or the message loop ends. ending becomes true only on an accepted close.
struct FormRuntime::Impl {
    std::unique_ptr<QApplication> application;
    // Receives the work other threads post; going before the application, it takes with it
    // whatever is still queued.
    std::unique_ptr<QObject> postBox;
    std::function<void()> exitRoutine;
    std::unique_ptr<WindowWidget> window;
    bool alive = false;
    bool ending = false;
    // The transparent comparator lets find look up a string_view without building a string.
    std::map<std::string, Control, std::less<>> controls;
    // Window-level events use an empty control name, as raise({}, …) does.
    std::map<std::pair<std::string, EventKind>, EventHandler> handlers;

    // Returns null once the window has closed, so every name-based accessor treats a closed form
    // as having no controls.
    Control* find(std::string_view name) {
        if (!alive) {
            return nullptr;
        }
        auto it = controls.find(name);
        return it == controls.end() ? nullptr : &it->second;
    }

    // Runs the handler bound to (control, event); the control's name is copied because a handler
    // may close the window and with it the control table.
    void raise(std::string_view control, EventKind event, const EventArgs& args = {}) {
        auto it = handlers.find({std::string(control), event});
        if (it == handlers.end()) {
            return;
        }
        // The handler runs from a copy, so it does not depend on the map entry staying in place
        // while it runs.
        EventHandler handler = it->second;
        handler(args);
    }

    // Order matters. CanClose runs while the controls still exist and may veto. Destroyed then
    // runs with the controls still reachable. Only after that are the timers stopped, the table
    // cleared and the loop told to exit. A later close request returns true at once, because alive
    // is then false.
    bool onCloseRequested() {
        if (!alive) {
            return true;
        }
        bool allow = true;
        EventArgs args;
        args.allowClose = &allow;
        raise({}, EventKind::CanClose, args);
        if (!allow) {
            return false;
        }
        raise({}, EventKind::Destroyed);
        // From here on the controls are gone for the program; the widgets themselves are deleted
        // once the message loop has ended, when no handler can be running inside them.
        for (auto& [name, control] : controls) {
            // Timers belong to the window, which still exists, so they are stopped to keep
            // Periodic handlers from firing until the loop ends.
            if (control.timer != nullptr) {
                control.timer->stop();
            }
        }
        controls.clear();
        alive = false;
        // ending makes any delayWithEvents wait still on the stack return instead of starting
        // another round.
        ending = true;
        QCoreApplication::exit(0);
        return true;
    }

    void build(const WindowDefinition& definition);
    void buildControl(const ControlDefinition& def, QWidget* parent, const QPalette& buttonFace);
};

// With quitOnLastWindowClosed off, closing a message box or the window never ends the loop by
// itself; only onCloseRequested calls exit.
FormRuntime::FormRuntime(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    impl_->application = std::make_unique<QApplication>(argc, argv);
    impl_->postBox = std::make_unique<QObject>();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("headset-check"));
    QApplication::setDesktopFileName(QStringLiteral("headset-check"));
}

// The table goes first, then the window with every widget and timer under it. The post box and
// then the application follow when Impl is destroyed, in reverse declaration order.
FormRuntime::~FormRuntime() {
    impl_->controls.clear();
    impl_->window.reset();
}

void FormRuntime::registerExitRoutine(std::function<void()> routine) {
    impl_->exitRoutine = std::move(routine);
}

// Creates one control under parent, connects its signal to raise under a captured copy of the
// name, and adds it to the table. Timer and WaveRecord make no widget, so their entries keep a
// null widget. With a duplicate name, emplace keeps the first entry; the later widget still exists
// under its parent but is not in the table.
void FormRuntime::Impl::buildControl(const ControlDefinition& def, QWidget* parent,
                                     const QPalette& buttonFace) {
    Control control;
    control.definition = &def;
    const QString text = qstr(def.text);
    QWidget* widget = nullptr;
    switch (def.kind) {
    case ControlKind::Button: {
        auto* button = new QPushButton(text, parent);
        // Neither autoDefault nor default, so the Return key does not press this button on its
        // own.
        button->setAutoDefault(false);
        button->setDefault(false);
        widget = button;
        break;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        // A plain label fills its own background with the button-face colour, or with
        // def.background when one is given.
        label->setAutoFillBackground(true);
        QPalette palette = buttonFace;
        if (def.background) {
            palette.setColor(QPalette::Window, QColor::fromRgb(*def.background));
        }
        label->setPalette(palette);
        widget = label;
        break;
    }
    case ControlKind::TransLabel: {
        auto* label = new TransLabelWidget(text, parent);
        const std::string name(def.name);
        label->setReleaseHandler([this, name](int x, int y, int keys) {
            EventArgs args;
            args.x = x;
            args.y = y;
            args.keys = keys;
            raise(name, EventKind::LeftButtonUp, args);
        });
        widget = label;
        break;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(text, parent);
        group->setAlignment(Qt::AlignLeft);
        group->setAutoFillBackground(true);
        group->setPalette(buttonFace);
        widget = group;
        break;
    }
    case ControlKind::DrawPanel: {
        const QColor background =
            def.background ? QColor::fromRgb(*def.background) : buttonFace.color(QPalette::Button);
        auto* canvas = new CanvasWidget(parent, QSize(def.width, def.height), background);
        if (!def.picture.empty()) {
            canvas->setPicture(def.picture);
        }
        // The copy lives in the table entry, so controlWindowHandle can return a pointer to it for
        // as long as the entry exists.
        control.native = *canvas->nativeWindow();
        widget = canvas;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        for (const ComboItem& item : def.items) {
            combo->addItem(qstr(item.text), QVariant::fromValue<int>(item.value));
        }
        // No item starts selected, and the popup shows at least 8 rows, or every item when there
        // are more: 12 items give 12 rows, 3 give 8.
        combo->setCurrentIndex(-1);
        combo->setMaxVisibleItems(std::max(8, combo->count()));
        const std::string name(def.name);
        // `activated` comes from the user's choice only, never from a programmatic selection.
        QObject::connect(combo, &QComboBox::activated, combo,
                         [this, name](int) { raise(name, EventKind::ListItemSelected); });
        widget = combo;
        break;
    }
    case ControlKind::StatusBar: {
        auto* bar = new QStatusBar(parent);
        bar->setSizeGripEnabled(false);
        auto* part = new QLabel(text, bar);
        bar->addWidget(part, 1);
        control.statusPart = part;
        widget = bar;
        break;
    }
    case ControlKind::Timer: {
        // Parented to the window rather than to a widget. It starts only in loadStartWindow or on
        // a later period write, and a negative period becomes 0, which leaves it stopped.
        control.timer = new QTimer(window.get());
        control.timer->setTimerType(Qt::PreciseTimer);
        control.periodMs = std::max(def.periodMs, 0);
        const std::string name(def.name);
        QObject::connect(control.timer, &QTimer::timeout, control.timer,
                         [this, name] { raise(name, EventKind::Periodic); });
        break;
    }
    case ControlKind::WaveRecord:
        break;
    }
    if (widget != nullptr) {
        // A status bar is placed later in build, docked along the bottom edge, so its defined
        // geometry is not used.
        if (def.kind != ControlKind::StatusBar) {
            widget->setGeometry(def.x, def.y, def.width, def.height);
        }
        widget->setEnabled(!def.disabled);
        // A tab stop takes focus by Tab and click. Otherwise a button still takes focus on click,
        // and every other control takes none.
        widget->setFocusPolicy(
            def.tabStop ? Qt::StrongFocus
                        : (def.kind == ControlKind::Button ? Qt::ClickFocus : Qt::NoFocus));
        if (def.kind == ControlKind::Button) {
            const std::string name(def.name);
            // With the widget as context, the connection ends when the widget is deleted, so the
            // lambda never runs for a destroyed button.
            QObject::connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, widget,
                             [this, name] { raise(name, EventKind::Clicked); });
        }
        control.widget = widget;
    }
    controls.emplace(std::string(def.name), std::move(control));
}

// The window flags give a title bar with a system menu and a close button only. setFixedSize makes
// the client area exactly the defined size. Its Window colour becomes the Button colour, matching
// the labels and group boxes.
void FormRuntime::Impl::build(const WindowDefinition& definition) {
    window = std::make_unique<WindowWidget>([this] { return onCloseRequested(); });
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(qstr(definition.caption));
    window->setWindowIcon(QIcon::fromTheme(QStringLiteral("headset-check"), builtInIcon()));
    window->setFixedSize(definition.clientWidth, definition.clientHeight);
    QPalette buttonFace = window->palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    window->setPalette(buttonFace);
    window->setAutoFillBackground(true);

    // Parents come before their children in no particular order, so build in passes.
    std::vector<const ControlDefinition*> pending;
    for (const ControlDefinition& def : definition.controls) {
        pending.push_back(&def);
    }
    // Each pass builds every pending control whose parent is already in the table. Definitions C
    // (parent B), B (parent A) and A (no parent) take three passes: A, then B, then C. A pass that
    // builds nothing means a parent name that never resolves, and it throws.
    while (!pending.empty()) {
        const std::size_t before = pending.size();
        std::erase_if(pending, [&](const ControlDefinition* def) {
            QWidget* parent = window.get();
            if (!def->parent.empty()) {
                auto it = controls.find(def->parent);
                if (it == controls.end()) {
                    return false;
                }
                parent = it->second.widget;
            }
            buildControl(*def, parent, buttonFace);
            return true;
        });
        if (pending.size() == before) {
            throw std::runtime_error("control with an unknown parent");
        }
    }
    // Among siblings, a control defined earlier lies above one defined later: raise in reverse
    // definition order so the first ends on top. The status bar docks at the bottom, above all.
    for (auto it = definition.controls.rbegin(); it != definition.controls.rend(); ++it) {
        if (QWidget* widget = controls.at(std::string(it->name)).widget) {
            widget->raise();
        }
    }
    for (auto& [name, control] : controls) {
        if (control.definition->kind == ControlKind::StatusBar && control.widget) {
            // The status bar gets its preferred height and the full client width, and is raised
            // last so it lies on top along the bottom edge.
            const int height = control.widget->sizeHint().height();
            control.widget->setGeometry(0, definition.clientHeight - height, definition.clientWidth,
                                        height);
            control.widget->raise();
        }
    }
}

// Only bindings whose handler name appears in handlers are kept; others are skipped. If the build
// throws, the partial window is dropped and runtimeStop ends the process, so the code below runs
// only after a successful build.
void FormRuntime::loadStartWindow(const WindowDefinition& definition, HandlerTable handlers) {
    for (const EventBinding& binding : definition.events) {
        auto it = handlers.find(binding.handler);
        if (it != handlers.end()) {
            impl_->handlers[{std::string(binding.control), binding.event}] = it->second;
        }
    }
    try {
        impl_->build(definition);
    } catch (const std::exception&) {
        impl_->controls.clear();
        impl_->window.reset();
        runtimeStop("载入启动窗口失败");
    }
    impl_->alive = true;
    // Timers with a positive period start here, after alive is set. Their first tick comes from
    // the message loop, when the controls are reachable.
    for (auto& [name, control] : impl_->controls) {
        if (control.timer != nullptr && control.periodMs > 0) {
            control.timer->start(control.periodMs);
        }
    }
    impl_->raise({}, EventKind::Created);
    // A Created handler may already have closed the window; then it is neither moved nor shown.
    if (!impl_->alive || impl_->window == nullptr) {
        return;
    }
    // Centre the window as designed (frame included) on the screen it will appear on.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        impl_->window->move(area.center().x() - definition.outerWidth / 2,
                            area.center().y() - definition.outerHeight / 2);
    }
    impl_->window->show();
}

// exec runs only if the window is still alive after Created. Either way the table and window are
// then released. The exit routine is moved out before it is called, so it runs at most once.
// Always returns 0.
int FormRuntime::runMessageLoop() {
    if (impl_->alive) {
        QApplication::exec();
    }
    impl_->controls.clear();
    impl_->alive = false;
    impl_->window.reset();
    if (impl_->exitRoutine) {
        auto routine = std::move(impl_->exitRoutine);
        impl_->exitRoutine = nullptr;
        routine();
    }
    return 0;
}

bool FormRuntime::windowAlive() const {
    return impl_->alive;
}

// Width, height and disabled come from the widget when there is one, else from the definition, as
// for a Timer. disabled is returned as a bool, which propertyInt reads as 1 or 0. A property the
// control lacks, or an unknown index, gives an empty PropertyValue.
PropertyValue FormRuntime::readProperty(std::string_view name, int index) const {
    const Control* control = impl_->find(name);
    if (control == nullptr) {
        return {};
    }
    QWidget* widget = control->widget;
    switch (index) {
    case property::kWidth:
        return widget ? std::int32_t{widget->width()} : std::int32_t{control->definition->width};
    case property::kHeight:
        return widget ? std::int32_t{widget->height()} : std::int32_t{control->definition->height};
    case property::kDisabled:
        return widget ? !widget->isEnabled() : control->definition->disabled;
    case property::kTimerPeriod:
        return control->timer ? std::int32_t{control->periodMs} : PropertyValue{};
    case property::kCaptionOrPicture:
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            return button->text().toStdString();
        }
        // TransLabelWidget derives from QLabel, so this cast also covers transparent labels. A
        // status bar or a canvas gives an empty value.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            return label->text().toStdString();
        }
        return {};
    case property::kCurrentSelection:
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            return std::int32_t{combo->currentIndex()};
        }
        return {};
    default:
        return {};
    }
}

// Numbers go through propertyInt, so int or bool both work. Negative sizes and periods become 0. A
// caption needs the string alternative and a canvas the byte-span one; other alternatives change
// nothing.
void FormRuntime::writeProperty(std::string_view name, int index, const PropertyValue& value) {
    Control* control = impl_->find(name);
    if (control == nullptr) {
        return;
    }
    QWidget* widget = control->widget;
    switch (index) {
    case property::kWidth:
    case property::kHeight:
        if (widget != nullptr) {
            const int v = std::max(propertyInt(value), 0);
            widget->resize(index == property::kWidth ? v : widget->width(),
                           index == property::kHeight ? v : widget->height());
        }
        break;
    case property::kDisabled:
        if (widget != nullptr) {
            widget->setEnabled(propertyInt(value) == 0);
        }
        break;
    case property::kTimerPeriod:
        if (control->timer != nullptr) {
            const int period = std::max(propertyInt(value), 0);
            if (period == control->periodMs) {
                break; // the same period again leaves a running timer's phase alone
            }
            control->periodMs = period;
            // A period of 0 stops the timer. Any other change restarts it, so its next tick is a
            // full new period away.
            if (period == 0) {
                control->timer->stop();
            } else {
                control->timer->start(period);
            }
        }
        break;
    case property::kCaptionOrPicture:
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            if (const auto* text = std::get_if<std::string>(&value)) {
                button->setText(QString::fromStdString(*text));
            }
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (const auto* text = std::get_if<std::string>(&value)) {
                label->setText(QString::fromStdString(*text));
            }
        } else if (auto* canvas = dynamic_cast<CanvasWidget*>(widget)) {
            if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&value)) {
                canvas->setPicture(*bytes);
            }
        }
        break;
    case property::kCurrentSelection:
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Clamped to -1..count-1: 5 on a 3-item list selects index 2, and -7 clears the
            // selection.
            combo->setCurrentIndex(std::clamp(propertyInt(value), -1, combo->count() - 1));
        }
        break;
    default:
        break;
    }
}

int FormRuntime::comboItemCount(std::string_view name) const {
    const Control* control = impl_->find(name);
    auto* combo = control ? qobject_cast<QComboBox*>(control->widget.data()) : nullptr;
    return combo ? combo->count() : 0;
}

// Returns -1 for a missing control, a control that is not a combo box, or an index outside
// 0..count-1; otherwise the value stored with that item in buildControl.
std::int32_t FormRuntime::comboItemValue(std::string_view name, int index) const {
    const Control* control = impl_->find(name);
    auto* combo = control ? qobject_cast<QComboBox*>(control->widget.data()) : nullptr;
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return -1;
    }
    return combo->itemData(index).toInt();
}

// Controls with a widget but no canvas get the entry's default native window. The pointer stays
// valid only until the table is cleared.
gdi::WindowHandle FormRuntime::controlWindowHandle(std::string_view name) const {
    Control* control = impl_->find(name);
    if (control == nullptr || control->widget == nullptr) {
        return nullptr;
    }
    return &control->native;
}

// Only part 0 exists; other parts, and controls that are not status bars, are ignored.
void FormRuntime::setStatusText(std::string_view name, int part, std::string_view text) {
    const Control* control = impl_->find(name);
    if (control == nullptr || control->statusPart == nullptr || part != 0) {
        return;
    }
    control->statusPart->setText(qstr(text));
}

void FormRuntime::delayWithEvents(int ms) {
    if (ms <= 0) {
        return;
    }
    // One event loop per wait, woken by its own timer: handlers run nested inside it, and the
    // thread sleeps while nothing happens. A nested wait that outlasts this one simply returns
    // here with the time already up.
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Waits again if the loop returned before the deadline. Stops at once when a close has been
    // accepted.
    while (!elapsed.hasExpired(ms) && !impl_->ending) {
        // The extra millisecond keeps the timer from firing just before the deadline and forcing
        // another round: with ms = 50 and 20 elapsed, it waits 31.
        wake.start(static_cast<int>(ms - elapsed.elapsed()) + 1);
        loop.exec();
    }
}

// The low four bits choose the buttons: OK/Cancel, Yes/No, or OK alone. kSystemModal adds
// stay-on-top, and an empty title gets a fixed default caption. A box closed without a button
// counts as Cancel for OK/Cancel and as OK otherwise.
int FormRuntime::messageBox(std::string_view text, int buttons, std::string_view title) {
    QMessageBox box(QMessageBox::NoIcon, title.empty() ? QStringLiteral("信息：") : qstr(title),
                    qstr(text));
    box.setWindowModality(Qt::ApplicationModal);
    if ((buttons & box::kSystemModal) != 0) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    switch (buttons & 0xF) {
    case box::kOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case box::kYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Cancel:
        return box::kAnswerCancel;
    case QMessageBox::Yes:
        return box::kAnswerYes;
    case QMessageBox::No:
        return box::kAnswerNo;
    default:
        return (buttons & 0xF) == box::kOkCancel && clicked == nullptr ? box::kAnswerCancel
                                                                       : box::kAnswerOk;
    }
}

// Prints to standard error first, shows a modal box only when an application exists, then flushes
// every stream and ends with _Exit. No destructors or exit routine run. The error-code line
// appears only for a nonzero code.
void FormRuntime::runtimeStop(std::string_view message, int code) {
    QString text = QStringLiteral("运行时出错!\n");
    if (code != 0) {
        text += QStringLiteral("错误代码：%1\n").arg(code);
    }
    text += QStringLiteral("错误信息：") + qstr(message);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (impl_->application) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    std::fflush(nullptr);
    std::_Exit(-1);
}

// A Timer control gives its QTimer; any other gives its widget, or null when it has none or it was
// deleted. Callers must know which type to expect.
void* FormRuntime::nativeObject(std::string_view name) const {
    Control* control = impl_->find(name);
    if (control == nullptr) {
        return nullptr;
    }
    if (control->timer != nullptr) {
        return control->timer;
    }
    return control->widget.data();
}

// Queued to the post box, created on the GUI thread, so the work runs there from the event loop
// whichever thread calls this.
void FormRuntime::post(std::function<void()> work) {
    QMetaObject::invokeMethod(impl_->postBox.get(), std::move(work), Qt::QueuedConnection);
}

} // namespace hc
