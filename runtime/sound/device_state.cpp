// The device state from the server's introspection, and the changes that fix it. Everything here
// runs with the mainloop lock held; answers arrive on the mainloop thread.
#include "runtime/sound/device_state.h"

#include "runtime/sound/device_state_server.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/sound_server_impl.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace hc {

int volumePercent(const pa_cvolume& volume) {
    if (pa_cvolume_valid(&volume) == 0) {
        return 100; // a device without a volume of its own plays at full level
    }
    return static_cast<int>(std::lround(100.0 * static_cast<double>(pa_cvolume_max(&volume)) /
                                        static_cast<double>(PA_VOLUME_NORM)));
}

namespace {

PortAvailability availabilityOf(int available) {
    switch (available) {
    case PA_PORT_AVAILABLE_YES:
        return PortAvailability::Yes;
    case PA_PORT_AVAILABLE_NO:
        return PortAvailability::No;
    default:
        return PortAvailability::Unknown;
    }
}

std::optional<std::uint32_t> cardOf(std::uint32_t card) {
    return card == PA_INVALID_INDEX ? std::nullopt : std::optional<std::uint32_t>(card);
}

template <typename Info> DeviceState commonState(const Info& info) {
    DeviceState state;
    state.index = info.index;
    state.name = info.name != nullptr ? info.name : "";
    state.description = info.description != nullptr ? info.description : state.name;
    state.muted = info.mute != 0;
    state.volumePercent = volumePercent(info.volume);
    state.port = info.active_port != nullptr ? availabilityOf(info.active_port->available)
                                             : PortAvailability::Unknown;
    state.card = cardOf(info.card);
    return state;
}

std::string text(const char* s) {
    return s != nullptr ? s : "";
}

} // namespace

DeviceState deviceStateOf(const pa_sink_info& sink) {
    return commonState(sink);
}

DeviceState deviceStateOf(const pa_source_info& source) {
    return commonState(source);
}

CardState cardStateOf(const pa_card_info& card) {
    CardState state;
    state.index = card.index;
    state.name = text(card.name);
    const char* description = card.proplist != nullptr
                                  ? pa_proplist_gets(card.proplist, PA_PROP_DEVICE_DESCRIPTION)
                                  : nullptr;
    state.description = description != nullptr ? description : state.name;
    if (card.active_profile2 != nullptr) {
        state.activeProfile = text(card.active_profile2->name);
    }
    for (std::uint32_t i = 0; card.profiles2 != nullptr && i < card.n_profiles; ++i) {
        const pa_card_profile_info2* profile = card.profiles2[i];
        if (profile == nullptr) {
            break;
        }
        state.profiles.push_back({text(profile->name), text(profile->description), profile->n_sinks,
                                  profile->n_sources, profile->priority, profile->available != 0});
    }
    return state;
}

StreamState streamStateOf(const pa_source_output_info& stream) {
    StreamState state;
    state.index = stream.index;
    state.muted = stream.mute != 0;
    state.volumePercent = stream.has_volume != 0 ? volumePercent(stream.volume) : 100;
    return state;
}

namespace {

// One change under way: the requests it made, how many answers are still awaited, and the first
// refusal. Lives on the caller's stack; every request still running is cancelled before it goes.
struct Change {
    SoundServer::Impl* server = nullptr;
    DeviceChange what;
    std::vector<OperationPtr> operations;
    int pending = 0;
    bool found = false; // the device looked up before its volume is set was there
    std::string error;

    void start(pa_operation* operation) {
        if (operation == nullptr) {
            fail(pa_context_errno(server->context()));
            return;
        }
        ++pending;
        operations.emplace_back(operation);
    }
    void fail(int code) {
        if (error.empty()) {
            const char* words = pa_strerror(code);
            error = words != nullptr ? words : "refused";
        }
    }
    void answered() {
        --pending;
        server->signal();
    }
};

void onDone(pa_context* context, int success, void* userdata) {
    auto* change = static_cast<Change*>(userdata);
    if (success == 0) {
        change->fail(pa_context_errno(context));
    }
    change->answered();
}

// Every channel of a device with `channels` channels at 100 %.
pa_cvolume fullVolume(std::uint8_t channels) {
    pa_cvolume volume{};
    pa_cvolume_set(&volume, channels, PA_VOLUME_NORM);
    return volume;
}

// A volume is set with as many channels as the device has, so the device is looked up first.
template <typename Info>
void withInfo(Change& change, const Info* info, int eol,
              pa_operation* (*set)(pa_context*, std::uint32_t, const pa_cvolume*,
                                   pa_context_success_cb_t, void*)) {
    if (eol == 0 && info != nullptr) {
        change.found = true;
        const pa_cvolume volume = fullVolume(
            info->volume.channels > 0 ? info->volume.channels : info->sample_spec.channels);
        change.start(set(change.server->context(), info->index, &volume, onDone, &change));
        return;
    }
    if (eol != 0) {
        if (!change.found) {
            change.fail(eol < 0 ? pa_context_errno(change.server->context()) : PA_ERR_NOENTITY);
        }
        change.answered();
    }
}

void startChange(Change& change) {
    pa_context* context = change.server->context();
    const DeviceChange& what = change.what;
    const char* name = what.name.c_str();
    switch (what.kind) {
    case DeviceChange::Kind::UnmuteSource:
        change.start(pa_context_set_source_mute_by_name(context, name, 0, onDone, &change));
        break;
    case DeviceChange::Kind::UnmuteSink:
        change.start(pa_context_set_sink_mute_by_name(context, name, 0, onDone, &change));
        break;
    case DeviceChange::Kind::FullSourceVolume:
        change.start(pa_context_get_source_info_by_name(
            context, name,
            [](pa_context* /*c*/, const pa_source_info* info, int eol, void* userdata) {
                withInfo(*static_cast<Change*>(userdata), info, eol,
                         pa_context_set_source_volume_by_index);
            },
            &change));
        break;
    case DeviceChange::Kind::FullSinkVolume:
        change.start(pa_context_get_sink_info_by_name(
            context, name,
            [](pa_context* /*c*/, const pa_sink_info* info, int eol, void* userdata) {
                withInfo(*static_cast<Change*>(userdata), info, eol,
                         pa_context_set_sink_volume_by_index);
            },
            &change));
        break;
    case DeviceChange::Kind::UnmuteFullCaptureStream:
        change.start(pa_context_get_source_output_info(
            context, what.index,
            [](pa_context* c, const pa_source_output_info* info, int eol, void* userdata) {
                auto& ch = *static_cast<Change*>(userdata);
                if (eol == 0 && info != nullptr) {
                    ch.found = true;
                    ch.start(pa_context_set_source_output_mute(c, info->index, 0, onDone, &ch));
                    if (info->has_volume != 0 && info->volume_writable != 0) {
                        const pa_cvolume volume = fullVolume(info->volume.channels);
                        ch.start(pa_context_set_source_output_volume(c, info->index, &volume,
                                                                     onDone, &ch));
                    }
                    return;
                }
                if (eol != 0) {
                    if (!ch.found) {
                        ch.fail(eol < 0 ? pa_context_errno(c) : PA_ERR_NOENTITY);
                    }
                    ch.answered();
                }
            },
            &change));
        break;
    case DeviceChange::Kind::SetCardProfile:
        change.start(pa_context_set_card_profile_by_index(context, what.index, what.profile.c_str(),
                                                          onDone, &change));
        break;
    case DeviceChange::Kind::SetDefaultSource:
        change.start(pa_context_set_default_source(context, name, onDone, &change));
        break;
    }
}

} // namespace

ChangeResult SoundServer::apply(const DeviceChange& what) {
    std::lock_guard guard(*impl_);
    if (!impl_->ready()) {
        return {false, "no sound server"};
    }
    if (impl_->inLoopThread()) {
        return {false, "asked on the sound thread"};
    }
    Change change;
    change.server = impl_.get();
    change.what = what;
    startChange(change);
    const bool answered =
        impl_->waitFor([&change] { return change.pending == 0 || !change.server->ready(); });
    // The callbacks point at this frame: none may run once it is gone.
    for (OperationPtr& operation : change.operations) {
        if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation.get());
        }
    }
    if (change.error.empty() && (!answered || change.pending != 0)) {
        change.error = impl_->ready() ? "no answer from the sound server in time"
                                      : "the sound server went away";
    }
    return {change.error.empty(), change.error};
}

} // namespace hc
