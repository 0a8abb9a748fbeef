#pragma once
// The main window: its settings, its 23 controls and the handler of each event.
#include "runtime/form/form_definition.h"

namespace hc {

inline constexpr Color kDisplayBackground = rgb(68, 143, 170);

const WindowDefinition& mainWindowDefinition();

} // namespace hc
