#pragma once
// One small builder per kind of control: each makes its widget (or timer) from the control's
// definition, with the settings of its kind and the wiring of its own events. What every kind
// shares (place, enabled state, focus) is the form runtime's.
#include "runtime/draw/gdi.h"
#include "runtime/form/form_definition.h"
#include "runtime/form/form_runtime.h"

#include <QPalette>
#include <functional>

class QTimer;
class QWidget;

namespace hc {

class StatusBarWidget;

// What a builder is given: the control, where it goes, and how it raises its events.
struct ControlSite {
    const ControlDefinition& definition;
    QWidget* parent; // the window or the control's parent control
    QWidget* window; // owns what shows nothing (timers)
    QPalette buttonFace;
    // Raises one of this control's own events; safe to call for as long as the widget lives.
    std::function<void(EventKind, const EventArgs&)> raise;
};

// What a builder made; every pointer is owned by the widget tree.
struct BuiltControl {
    QWidget* widget = nullptr;            // null for kinds that show nothing
    QTimer* timer = nullptr;              // timers
    StatusBarWidget* statusBar = nullptr; // status bars: the widget itself
    gdi::NativeWindow native;             // canvases: the front buffer others draw into
};

// Builds a control of the definition's kind.
BuiltControl buildControlOfKind(const ControlSite& site);

} // namespace hc
