#include "runtime/form/form_runtime.h"

#include "runtime/form/canvas_widget.h"
#include "runtime/form/control_builders.h"
#include "runtime/form/post_box.h"
#include "runtime/form/status_bar_widget.h"
#include "runtime/form/toolkit_start.h"
#include "runtime/form/trans_label_widget.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace hc {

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

std::string_view eventName(EventKind event) {
    switch (event) {
    case EventKind::Created:
        return "Created";
    case EventKind::CanClose:
        return "CanClose";
    case EventKind::Destroyed:
        return "Destroyed";
    case EventKind::Clicked:
        return "Clicked";
    case EventKind::Periodic:
        return "Periodic";
    case EventKind::ListItemSelected:
        return "ListItemSelected";
    case EventKind::LeftButtonUp:
        return "LeftButtonUp";
    }
    return "unknown";
}

} // namespace

std::vector<std::string> unresolvedBindings(const WindowDefinition& definition,
                                            const HandlerTable& handlers) {
    std::vector<std::string> unresolved;
    for (const EventBinding& binding : definition.events) {
        std::string what =
            "event " + std::string(eventName(binding.event)) + " of " +
            (binding.control.empty() ? std::string("the window")
                                     : "control \"" + std::string(binding.control) + "\"");
        const bool controlKnown =
            binding.control.empty() ||
            std::any_of(definition.controls.begin(), definition.controls.end(),
                        [&](const ControlDefinition& def) { return def.name == binding.control; });
        if (!controlKnown) {
            unresolved.push_back(what + ": the definition has no such control");
        } else if (!handlers.contains(binding.handler)) {
            unresolved.push_back(what + ": no handler named \"" + std::string(binding.handler) +
                                 "\"");
        }
    }
    return unresolved;
}

namespace {

QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QIcon iconFromPngs(std::span<const std::span<const std::uint8_t>> pngs) {
    QIcon icon;
    for (const std::span<const std::uint8_t> png : pngs) {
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

    // Right clicks anywhere on the window end here: no control takes them for itself.
    void setContextMenuHandler(std::function<void(QPoint)> handler) {
        onContextMenu_ = std::move(handler);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (onClose_()) {
            event->accept();
        } else {
            event->ignore();
        }
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (onContextMenu_) {
            event->accept();
            onContextMenu_(event->globalPos());
        } else {
            event->ignore();
        }
    }

    // The menu key reaches contextMenuEvent through the toolkit, at the focused control; Shift+F10,
    // the other key that opens a context menu, is not mapped by it and is taken here, where every
    // control passes on the keys it does not use.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::ShiftModifier ||
            !onContextMenu_) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        const QWidget* focused = focusWidget();
        const QWidget* at = focused != nullptr && focused->isVisible() ? focused : this;
        onContextMenu_(at->mapToGlobal(at->rect().center()));
    }

private:
    std::function<bool()> onClose_;
    std::function<void(QPoint)> onContextMenu_;
};

// Sees every event of the application before it is delivered; returns true to swallow it.
class EventWatcher : public QObject {
public:
    explicit EventWatcher(std::function<bool(QObject*, QEvent*)> watch)
        : watch_(std::move(watch)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return watch_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> watch_;
};

// The window's text in the program's language.
QString qtr(const SourceText& text) {
    return qstr(translated(text));
}

// Message boxes speak the window's language whatever the desktop's: the platform theme may bring
// its own button texts (with mnemonics, or in the desktop's language), so they are set here.
void nameButtons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, SourceText> names[] = {
        {QMessageBox::Ok, HC_TR_NOOP("MessageBox", "确定")},
        {QMessageBox::Cancel, HC_TR_NOOP("MessageBox", "取消")},
        {QMessageBox::Yes, HC_TR_NOOP("MessageBox", "是")},
        {QMessageBox::No, HC_TR_NOOP("MessageBox", "否")}};
    for (const auto& [which, name] : names) {
        if (QAbstractButton* button = box.button(which)) {
            button->setText(qtr(name));
        }
    }
}

struct Control {
    const ControlDefinition* definition = nullptr;
    QPointer<QWidget> widget;
    QTimer* timer = nullptr; // owned by the window widget
    int periodMs = 0;
    StatusBarWidget* statusBar = nullptr; // for a status bar: the widget itself
    gdi::NativeWindow native; // for controls without a canvas: a window with nothing to draw on
};

} // namespace

struct FormRuntime::Impl {
    std::unique_ptr<QApplication> application;
    std::unique_ptr<EventWatcher> releaseWatcher;
    // Receives the work other threads post; going before the application, it takes with it
    // whatever is still queued.
    std::unique_ptr<PostBox> postBox;
    std::function<void()> exitRoutine;
    std::unique_ptr<WindowWidget> window;
    std::function<std::vector<MenuEntry>()> menuEntries;
    bool alive = false;
    bool ending = false;
    std::map<std::string, Control, std::less<>> controls;
    std::map<std::pair<std::string, EventKind>, EventHandler> handlers;

    // Inside sleepBlocking: events raised meanwhile wait in `heldBack`, in the order they came;
    // `heldTicks` names the timers that already have a tick there.
    int blockingDepth = 0;
    std::vector<std::function<void()>> heldBack;
    std::set<std::string, std::less<>> heldTicks;

    Control* find(std::string_view name) {
        if (!alive) {
            return nullptr;
        }
        auto it = controls.find(name);
        return it == controls.end() ? nullptr : &it->second;
    }

    StatusBarWidget* statusBar(std::string_view name) {
        const Control* control = find(name);
        return control != nullptr ? control->statusBar : nullptr;
    }

    // Part `part` (counted left to right) of a status bar; null when there is none.
    StatusPartLabel* statusPart(std::string_view bar, int part) {
        StatusBarWidget* widget = statusBar(bar);
        if (widget == nullptr || part < 0) {
            return nullptr;
        }
        const std::vector<std::string> names = widget->partNames();
        return static_cast<std::size_t>(part) < names.size()
                   ? widget->part(names[static_cast<std::size_t>(part)])
                   : nullptr;
    }

    StatusPartLabel* statusPart(std::string_view bar, std::string_view name) {
        StatusBarWidget* widget = statusBar(bar);
        return widget != nullptr ? widget->part(name) : nullptr;
    }

    // Runs the handler bound to (control, event); the control's name is copied because a handler
    // may close the window and with it the control table.
    void raise(std::string_view control, EventKind event, const EventArgs& args = {}) {
        auto it = handlers.find({std::string(control), event});
        if (it == handlers.end()) {
            return;
        }
        if (blockingDepth > 0) {
            holdBack(control, event, args);
            return;
        }
        EventHandler handler = it->second;
        handler(args);
    }

    void holdBack(std::string_view control, EventKind event, EventArgs args) {
        std::string name(control);
        if (event == EventKind::Periodic && !heldTicks.insert(name).second) {
            return; // like overdue timers, a timer's ticks in one wait come out as one
        }
        args.allowClose = nullptr;
        heldBack.emplace_back([this, name = std::move(name), event, args] {
            if (!alive) {
                return;
            }
            if (event == EventKind::Periodic) {
                const Control* timer = find(name);
                if (timer == nullptr || timer->timer == nullptr || !timer->timer->isActive()) {
                    return; // stopped since
                }
            }
            raise(name, event, args);
        });
    }

    // Posts what a blocking wait held back, each as an event of its own, so that each handler
    // runs after the one that waited has returned, as queued input would.
    void releaseHeldBack() {
        std::vector<std::function<void()>> held;
        held.swap(heldBack);
        heldTicks.clear();
        for (auto& run : held) {
            QMetaObject::invokeMethod(application.get(), std::move(run), Qt::QueuedConnection);
        }
    }

    // A left-button release over a transparent label raises the label's event, whichever widget
    // took the press. The top-level QWindow sees each release once, in window coordinates,
    // before the toolkit hands it to the widget that took the press.
    // The receiver is looked at before the event: the watch sees every event of the
    // application, those that other threads post included, and reads only the window's own.
    bool watchRelease(QObject* watched, QEvent* event) {
        if (!alive || window == nullptr || watched != window->windowHandle() ||
            event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        const QPoint at = mouse->position().toPoint();
        auto* label = dynamic_cast<TransLabelWidget*>(window->childAt(at));
        if (label == nullptr || !label->isEnabled()) {
            return false;
        }
        const QPointer<TransLabelWidget> target(label);
        const Qt::MouseButtons held = mouse->buttons();
        const Qt::KeyboardModifiers modifiers = mouse->modifiers();
        // Delivered first as it would be without this watch, so that a button pressed elsewhere
        // lets go before the label's handler runs (and waits); then swallowed here.
        watched->event(event);
        if (target != nullptr && alive) {
            target->reportRelease(target->mapFrom(window.get(), at), held, modifiers);
        }
        return true;
    }

    bool onCloseRequested() {
        if (!alive) {
            return true;
        }
        if (blockingDepth > 0) {
            // Closing is input too: it waits for the end of the blocking wait.
            heldBack.emplace_back([this] {
                if (alive && window != nullptr) {
                    window->close();
                }
            });
            return false;
        }
        bool allow = true;
        EventArgs args;
        args.allowClose = &allow;
        raise({}, EventKind::CanClose, args);
        if (!allow) {
            return false;
        }
        // The window goes from the screen now, before the destroyed event's handlers stop what
        // runs (the capture waits for the sound server's thread): a user who closed it sees it
        // go at once, whatever the sound server takes.
        window->hide();
        raise({}, EventKind::Destroyed);
        // From here on the controls are gone for the program; the widgets themselves are deleted
        // once the message loop has ended, when no handler can be running inside them.
        for (auto& [name, control] : controls) {
            if (control.timer != nullptr) {
                control.timer->stop();
            }
        }
        controls.clear();
        alive = false;
        ending = true;
        QCoreApplication::exit(0);
        return true;
    }

    // The window's context menu, built afresh each time it opens. The menu runs its own event
    // loop, so the window may be gone when it returns; the choice is acted on only if it is not.
    void openContextMenu(QPoint at) {
        if (!alive || !menuEntries || blockingDepth > 0) {
            return;
        }
        const std::vector<MenuEntry> entries = menuEntries();
        if (entries.empty()) {
            return;
        }
        QMenu menu(window.get());
        std::vector<std::pair<QAction*, std::function<void()>>> actions;
        for (const MenuEntry& entry : entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                menu.addSeparator();
                break;
            case MenuEntry::Kind::Heading: {
                QAction* heading = menu.addAction(qstr(entry.text));
                heading->setEnabled(false);
                break;
            }
            case MenuEntry::Kind::Item: {
                QAction* action = menu.addAction(qstr(entry.text));
                action->setCheckable(true);
                action->setChecked(entry.checked);
                actions.emplace_back(action, entry.chosen);
                break;
            }
            }
        }
        QAction* picked = menu.exec(at);
        if (picked == nullptr || !alive) {
            return;
        }
        for (auto& [action, chosen] : actions) {
            if (action == picked && chosen) {
                chosen();
            }
        }
    }

    void build(const WindowDefinition& definition);
    void orderKeyboardFocus();
    void buildControl(const ControlDefinition& def, QWidget* parent, const QPalette& buttonFace);
};

FormRuntime::FormRuntime(int& argc, char** argv, std::string_view withoutWindow)
    : impl_(std::make_unique<Impl>()) {
    std::string noScreen = "headset-check: " + missingScreen();
    if (!withoutWindow.empty()) {
        noScreen += "; " + std::string(withoutWindow);
    }
    impl_->application = startToolkit(argc, argv, noScreen + "\n");
    impl_->postBox = std::make_unique<PostBox>();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("headset-check"));
    QApplication::setDesktopFileName(QStringLiteral("headset-check"));
}

FormRuntime::~FormRuntime() {
    impl_->releaseWatcher.reset();
    impl_->controls.clear();
    impl_->window.reset();
}

void FormRuntime::registerExitRoutine(std::function<void()> routine) {
    impl_->exitRoutine = std::move(routine);
}

void FormRuntime::setProgramIcon(std::string_view themeName,
                                 std::span<const std::span<const std::uint8_t>> pngs) {
    // The application's icon is every window's unless a window sets its own, message boxes
    // included.
    QApplication::setWindowIcon(QIcon::fromTheme(qstr(themeName), iconFromPngs(pngs)));
}

void FormRuntime::Impl::buildControl(const ControlDefinition& def, QWidget* parent,
                                     const QPalette& buttonFace) {
    // The name is copied: the control table (and with it the definition's entry) may be gone by
    // the time a widget raises an event.
    const BuiltControl built = buildControlOfKind(
        {.definition = def,
         .parent = parent,
         .window = window.get(),
         .buttonFace = buttonFace,
         .raise = [this, name = std::string(def.name)](EventKind event, const EventArgs& args) {
             raise(name, event, args);
         }});
    Control control;
    control.definition = &def;
    control.widget = built.widget;
    control.timer = built.timer;
    control.periodMs = built.timer != nullptr ? std::max(def.periodMs, 0) : 0;
    control.statusBar = built.statusBar;
    control.native = built.native;
    if (built.widget != nullptr) {
        if (def.kind != ControlKind::StatusBar) {
            built.widget->setGeometry(def.x, def.y, def.width, def.height);
        }
        built.widget->setEnabled(!def.disabled);
        built.widget->setFocusPolicy(
            def.tabStop || def.kind == ControlKind::Button ? Qt::StrongFocus : Qt::NoFocus);
    }
    controls.emplace(std::string(def.name), std::move(control));
}

void FormRuntime::Impl::build(const WindowDefinition& definition) {
    window = std::make_unique<WindowWidget>([this] { return onCloseRequested(); });
    window->setContextMenuHandler([this](QPoint at) { openContextMenu(at); });
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(qstr(windowTitle(definition)));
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
            const int height = control.widget->sizeHint().height();
            control.widget->setGeometry(0, definition.clientHeight - height, definition.clientWidth,
                                        height);
            control.widget->raise();
        }
    }
    orderKeyboardFocus();
}

void FormRuntime::Impl::orderKeyboardFocus() {
    // Tab reaches every button and every tab stop the user can see, in reading order (top to
    // bottom, then left to right, by where each sits in the window). A control placed wholly
    // outside the client area is never seen: giving it the focus would make the focus vanish.
    std::vector<QWidget*> reachable;
    const QRect client = window->rect();
    for (auto& [name, control] : controls) {
        QWidget* widget = control.widget;
        if (widget == nullptr || widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        const QRect inWindow(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        if (!client.intersects(inWindow)) {
            widget->setFocusPolicy(Qt::NoFocus);
            continue;
        }
        reachable.push_back(widget);
    }
    const auto place = [this](const QWidget* widget) {
        const QPoint at = widget->mapTo(window.get(), QPoint(0, 0));
        return std::pair(at.y(), at.x());
    };
    std::sort(reachable.begin(), reachable.end(),
              [&](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
    for (std::size_t i = 1; i < reachable.size(); ++i) {
        QWidget::setTabOrder(reachable[i - 1], reachable[i]);
    }
}

void FormRuntime::loadStartWindow(const WindowDefinition& definition, HandlerTable handlers) {
    // Bindings are matched by spelling: one that matches nothing would leave its event dead
    // without a trace, so the window is refused instead.
    const std::vector<std::string> unresolved = unresolvedBindings(definition, handlers);
    if (!unresolved.empty()) {
        std::string message = HC_TR("FormRuntime", "载入启动窗口失败");
        for (const std::string& line : unresolved) {
            message += "\n" + line;
        }
        runtimeStop(message);
    }
    for (const EventBinding& binding : definition.events) {
        impl_->handlers[{std::string(binding.control), binding.event}] =
            handlers.find(binding.handler)->second;
    }
    try {
        impl_->build(definition);
    } catch (const std::exception&) {
        impl_->controls.clear();
        impl_->window.reset();
        runtimeStop(HC_TR("FormRuntime", "载入启动窗口失败"));
    }
    impl_->alive = true;
    for (auto& [name, control] : impl_->controls) {
        if (control.timer != nullptr && control.periodMs > 0) {
            control.timer->start(control.periodMs);
        }
    }
    impl_->raise({}, EventKind::Created);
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
    if (impl_->releaseWatcher == nullptr) {
        Impl* impl = impl_.get();
        impl_->releaseWatcher = std::make_unique<EventWatcher>(
            [impl](QObject* watched, QEvent* event) { return impl->watchRelease(watched, event); });
        QCoreApplication::instance()->installEventFilter(impl_->releaseWatcher.get());
    }
}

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

std::int32_t FormRuntime::comboItemValue(std::string_view name, int index) const {
    const Control* control = impl_->find(name);
    auto* combo = control ? qobject_cast<QComboBox*>(control->widget.data()) : nullptr;
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return -1;
    }
    return combo->itemData(index).toInt();
}

gdi::WindowHandle FormRuntime::controlWindowHandle(std::string_view name) const {
    Control* control = impl_->find(name);
    if (control == nullptr || control->widget == nullptr) {
        return nullptr;
    }
    return &control->native;
}

void FormRuntime::setStatusText(std::string_view statusBar, int part, std::string_view text) {
    if (StatusPartLabel* label = impl_->statusPart(statusBar, part)) {
        label->showText(qstr(text));
    }
}

std::string FormRuntime::statusText(std::string_view statusBar, int part) const {
    const StatusPartLabel* label = impl_->statusPart(statusBar, part);
    return label != nullptr ? label->wholeText().toStdString() : std::string();
}

bool FormRuntime::addStatusPart(std::string_view statusBar, std::string_view name,
                                const StatusPartOptions& options, std::string_view before) {
    StatusBarWidget* bar = impl_->statusBar(statusBar);
    if (bar == nullptr || name.empty()) {
        return false;
    }
    return bar->addPart(name,
                        {.label = qstr(options.label),
                         .elide = options.elideMiddle ? Qt::ElideMiddle : Qt::ElideRight,
                         .keepHead = options.keepHead,
                         .leastEms = options.leastEms,
                         .share = options.share,
                         .priority = options.priority},
                        bar->part(before) != nullptr ? before : std::string_view());
}

void FormRuntime::setStatusPartText(std::string_view statusBar, std::string_view name,
                                    std::string_view text) {
    if (StatusPartLabel* label = impl_->statusPart(statusBar, name)) {
        label->showText(qstr(text));
    }
}

std::string FormRuntime::statusPartText(std::string_view statusBar, std::string_view name) const {
    const StatusPartLabel* label = impl_->statusPart(statusBar, name);
    return label != nullptr ? label->wholeText().toStdString() : std::string();
}

std::shared_ptr<TextPost> FormRuntime::statusPartPost(std::string_view statusBar,
                                                      std::string_view name) const {
    const StatusPartLabel* label = impl_->statusPart(statusBar, name);
    return label != nullptr ? label->post() : nullptr;
}

void FormRuntime::setStatusPartClick(std::string_view statusBar, std::string_view name,
                                     std::function<void()> clicked) {
    if (StatusPartLabel* label = impl_->statusPart(statusBar, name)) {
        label->setClick(std::move(clicked));
    }
}

void FormRuntime::setContextMenu(std::function<std::vector<MenuEntry>()> entries) {
    impl_->menuEntries = std::move(entries);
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
    while (!elapsed.hasExpired(ms) && !impl_->ending) {
        wake.start(static_cast<int>(ms - elapsed.elapsed()) + 1);
        loop.exec();
    }
}

void FormRuntime::sleepBlocking(int ms) {
    if (ms <= 0) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ++impl_->blockingDepth;
    {
        // Timers are held back with the input, so none can end the wait: a thread of its own
        // wakes the loop at the deadline.
        const std::jthread alarm([deadline, dispatcher] {
            std::this_thread::sleep_until(deadline);
            dispatcher->wakeUp();
        });
        // Left queued by the window system: input, closing included. Served: paint and expose
        // requests, the canvases' repaint requests, other queued calls (whose events are held
        // back in raise()).
        const QEventLoop::ProcessEventsFlags serve = QEventLoop::ExcludeUserInputEvents |
                                                     QEventLoop::X11ExcludeTimers |
                                                     QEventLoop::WaitForMoreEvents;
        while (Clock::now() < deadline) {
            QCoreApplication::processEvents(serve);
        }
    }
    if (--impl_->blockingDepth == 0) {
        impl_->releaseHeldBack();
    }
}

int FormRuntime::messageBox(std::string_view text, int buttons, std::string_view title) {
    QMessageBox box(QMessageBox::NoIcon,
                    title.empty() ? qtr(HC_TR_NOOP("MessageBox", "信息：")) : qstr(title),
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
    nameButtons(box);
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

void FormRuntime::runtimeStop(std::string_view message, int code) {
    QString text = qtr(HC_TR_NOOP("FormRuntime", "运行时出错!")) + QLatin1Char('\n');
    if (code != 0) {
        text += qtr(HC_TR_NOOP("FormRuntime", "错误代码：%1")).arg(code) + QLatin1Char('\n');
    }
    text += qtr(HC_TR_NOOP("FormRuntime", "错误信息：%1")).arg(qstr(message));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (impl_->application) {
        QMessageBox box(QMessageBox::Critical, qtr(HC_TR_NOOP("FormRuntime", "错误")), text,
                        QMessageBox::Ok);
        nameButtons(box);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    std::fflush(nullptr);
    std::_Exit(-1);
}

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

void FormRuntime::post(std::function<void()> work) {
    impl_->postBox->post(std::move(work));
}

} // namespace hc
