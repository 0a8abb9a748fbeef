/*
 * Turns one control definition into its Qt object. buildControlOfKind switches on the kind and
 * calls that kind's builder. The builder creates the widget under the site's parent, or a timer
 * under the window. It applies the kind's look from the definition and the button-face palette,
 * and connects the object's signal to the site's raise callback with the matching event kind. Each
 * builder fills only the BuiltControl fields its kind uses. Texts are translated before they are
 * shown.
 */
#include "runtime/form/control_builders.h"

#include "runtime/form/button_widget.h"
#include "runtime/form/canvas_widget.h"
#include "runtime/form/status_bar_widget.h"
#include "runtime/form/trans_label_widget.h"
#include "runtime/language/text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace hc {

namespace {

// A control's text in the program's language.
QString qtr(const SourceText& text) {
    const std::string translation = translated(text);
    // The byte count is passed explicitly, so the translated text is read as exactly its own
    // length of UTF-8.
    return QString::fromUtf8(translation.data(), static_cast<qsizetype>(translation.size()));
}

BuiltControl buildButton(const ControlSite& site) {
    auto* button = new ButtonWidget(qtr(site.definition.text), site.parent);
    // With the button as context, the connection ends when the button is destroyed. The lambda
    // keeps its own copy of raise.
    QObject::connect(button, &QPushButton::clicked, button,
                     [raise = site.raise] { raise(EventKind::Clicked, {}); });
    return {.widget = button};
}

BuiltControl buildLabel(const ControlSite& site) {
    auto* label = new QLabel(qtr(site.definition.text), site.parent);
    label->setAutoFillBackground(true);
    // Labels start from the button-face palette. A definition's background replaces only the
    // Window role that the filled background is painted with.
    QPalette palette = site.buttonFace;
    if (site.definition.background) {
        palette.setColor(QPalette::Window, QColor::fromRgb(*site.definition.background));
    }
    label->setPalette(palette);
    return {.widget = label};
}

BuiltControl buildTransLabel(const ControlSite& site) {
    auto* label = new TransLabelWidget(qtr(site.definition.text), site.parent);
    label->setReleaseHandler([raise = site.raise](int x, int y, int keys) {
        raise(EventKind::LeftButtonUp, EventArgs{.x = x, .y = y, .keys = keys});
    });
    return {.widget = label};
}

BuiltControl buildGroupBox(const ControlSite& site) {
    auto* group = new QGroupBox(qtr(site.definition.text), site.parent);
    group->setAlignment(Qt::AlignLeft);
    group->setAutoFillBackground(true);
    group->setPalette(site.buttonFace);
    return {.widget = group};
}

BuiltControl buildDrawPanel(const ControlSite& site) {
    const ControlDefinition& def = site.definition;
    const QColor background =
        def.background ? QColor::fromRgb(*def.background) : site.buttonFace.color(QPalette::Button);
    auto* canvas = new CanvasWidget(site.parent, QSize(def.width, def.height), background);
    // An empty picture is not stored, so the canvas paints only its background until a frame or a
    // picture arrives.
    if (!def.picture.empty()) {
        canvas->setPicture(def.picture);
    }
    return {.widget = canvas, .native = *canvas->nativeWindow()};
}

BuiltControl buildComboBox(const ControlSite& site) {
    auto* combo = new QComboBox(site.parent);
    combo->setEditable(false);
    for (const ComboItem& item : site.definition.items) {
        combo->addItem(qtr(item.text), QVariant::fromValue<int>(item.value));
    }
    // Index -1 leaves nothing selected until the program or the user picks an item.
    combo->setCurrentIndex(-1);
    // At least 8 rows are shown, or every item when there are more: 12 items show all 12 rows.
    combo->setMaxVisibleItems(std::max(8, combo->count()));
    // `activated` comes from the user's choice only, never from a programmatic selection.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [raise = site.raise](int) { raise(EventKind::ListItemSelected, {}); });
    return {.widget = combo};
}

BuiltControl buildStatusBar(const ControlSite& site) {
    auto* bar = new StatusBarWidget(site.parent, qtr(site.definition.text));
    return {.widget = bar, .statusBar = bar};
}

// Stopped as built; the runtime starts it once the window is complete.
BuiltControl buildTimer(const ControlSite& site) {
    // The window owns the timer, since it has no widget to sit in.
    auto* timer = new QTimer(site.window);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [raise = site.raise] { raise(EventKind::Periodic, {}); });
    return {.timer = timer};
}

} // namespace

BuiltControl buildControlOfKind(const ControlSite& site) {
    switch (site.definition.kind) {
    case ControlKind::Button:
        return buildButton(site);
    case ControlKind::Label:
        return buildLabel(site);
    case ControlKind::TransLabel:
        return buildTransLabel(site);
    case ControlKind::GroupBox:
        return buildGroupBox(site);
    case ControlKind::DrawPanel:
        return buildDrawPanel(site);
    case ControlKind::ComboBox:
        return buildComboBox(site);
    case ControlKind::StatusBar:
        return buildStatusBar(site);
    case ControlKind::Timer:
        return buildTimer(site);
    case ControlKind::WaveRecord:
        break; // the recorder is the sound layer's; the window shows nothing of it
    }
    // This is reached for WaveRecord or a value outside the enumeration. It returns an empty
    // BuiltControl with every pointer null.
    return {};
}

} // namespace hc
