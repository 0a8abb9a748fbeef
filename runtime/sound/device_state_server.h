#pragma once
// The server's introspection turned into the program's device state (device_state.h), and the
// one-call changes that fixes make. For the sound layers in this folder only: everything here
// runs with the mainloop lock held.
#include "runtime/sound/device_state.h"
#include "runtime/sound/sound_server_impl.h"

#include <pulse/pulseaudio.h>
#include <string>
#include <vector>

namespace hc {

// A volume's loudest channel against the server's 100 %, rounded to whole percent.
int volumePercent(const pa_cvolume& volume);

DeviceState deviceStateOf(const pa_sink_info& sink);
DeviceState deviceStateOf(const pa_source_info& source);
CardState cardStateOf(const pa_card_info& card);
StreamState streamStateOf(const pa_source_output_info& stream);

// What the connection knows of every device's state, as one answer of the server.
struct ServerState {
    struct Source {
        DeviceState state;
        bool monitor = false; // the monitor of an output, not a microphone
        bool operator==(const Source&) const = default;
    };
    struct OurStream {
        StreamState state;
        std::uint32_t source = 0; // the source it records from
        bool operator==(const OurStream&) const = default;
    };
    std::vector<DeviceState> sinks;
    std::vector<Source> sources;
    std::vector<CardState> cards;
    std::vector<OurStream> streams; // this connection's own record streams
    std::string defaultSource;
    bool operator==(const ServerState&) const = default;
};

// The requests under way for the next answer; a change reported meanwhile asks again once it is
// there (as the roster does).
struct SoundServer::Impl::StateFollow {
    ServerState known;
    ServerState incoming;
    bool answered = false; // known holds an answer of this connection
    std::vector<OperationPtr> requests;
    int pending = 0;
    bool stale = false;
};

} // namespace hc
