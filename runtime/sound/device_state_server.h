#pragma once
// The server's introspection turned into the program's device state (device_state.h), and the
// one-call changes that fixes make. For the sound layers in this folder only: everything here
// runs with the mainloop lock held.
#include "runtime/sound/device_state.h"

#include <pulse/pulseaudio.h>

namespace hc {

// A volume's loudest channel against the server's 100 %, rounded to whole percent.
int volumePercent(const pa_cvolume& volume);

DeviceState deviceStateOf(const pa_sink_info& sink);
DeviceState deviceStateOf(const pa_source_info& source);
CardState cardStateOf(const pa_card_info& card);
StreamState streamStateOf(const pa_source_output_info& stream);

} // namespace hc
