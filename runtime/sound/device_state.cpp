// The device state from the server's introspection, and the changes that fix it. Everything here
// runs with the mainloop lock held; answers arrive on the mainloop thread.
#include "runtime/sound/device_state.h"

#include "runtime/language/text.h"
#include "runtime/sound/device_state_server.h"
#include "runtime/sound/sound_log.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace hc {

// The loudest channel against the norm, rounded: a maximum of half of PA_VOLUME_NORM gives 50, and
// a boosted channel gives more than 100.
int volumePercent(const pa_cvolume& volume) {
    if (pa_cvolume_valid(&volume) == 0) {
        return 100; // a device without a volume of its own plays at full level
    }
    return static_cast<int>(std::lround(100.0 * static_cast<double>(pa_cvolume_max(&volume)) /
                                        static_cast<double>(PA_VOLUME_NORM)));
}

namespace {

// Any value other than yes or no, the library's unknown included, reads as Unknown.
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

// Serves both sinks and sources, whose info structs name these fields alike. A missing description
// falls back to the name, and no active port leaves the availability Unknown.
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
    // A card's description comes from its property list. Without a list or that property, the name
    // stands in.
    const char* description = card.proplist != nullptr
                                  ? pa_proplist_gets(card.proplist, PA_PROP_DEVICE_DESCRIPTION)
                                  : nullptr;
    state.description = description != nullptr ? description : state.name;
    if (card.active_profile2 != nullptr) {
        state.activeProfile = text(card.active_profile2->name);
    }
    // Stops at n_profiles or at the first null entry, whichever comes first. A null profiles2
    // gives no profiles at all.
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
    // A stream without a volume of its own counts as full, as a device does.
    state.volumePercent = stream.has_volume != 0 ? volumePercent(stream.volume) : 100;
    return state;
}

// Asks the server for its whole state anew, with at most one round of requests under way at a
// time.
void SoundServer::Impl::refreshState() {
    if (!state_) {
        state_ = std::make_unique<StateFollow>();
    }
    StateFollow& follow = *state_;
    // A round is still running: it is marked stale, so that its last answer starts a fresh round
    // instead of publishing lists that may already be outdated.
    if (!follow.requests.empty()) {
        follow.stale = true;
        return;
    }
    if (!ready()) {
        return;
    }
    follow.stale = false;
    follow.incoming = {};
    // Five, one for each request below (the server's info and four lists). Each request's last
    // callback counts one down.
    follow.pending = 5;
    // One request per list, each ending its part with eol; the answer is taken once all five
    // have. A lost connection cancels them without an answer (dropState clears them).
    const auto answered = [](void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        StateFollow& f = *self->state_;
        // Every request's last callback comes here, and only the fifth goes past this point.
        if (--f.pending > 0) {
            return;
        }
        // The library keeps an operation alive until its callback has returned.
        f.requests.clear();
        // The requests were cleared just above, so this call starts a round instead of marking
        // itself stale again.
        if (f.stale) {
            self->refreshState();
            return;
        }
        // The first answer always counts as a change, and later ones only when some list differs
        // from the known state.
        const bool changed = !f.answered || !(f.incoming == f.known);
        f.known = std::move(f.incoming);
        f.incoming = {};
        f.answered = true;
        // Waiters are woken on every completed round, but the devices are announced only on a
        // change.
        self->signal();
        if (changed) {
            self->announceDevices();
        }
    };
    // The unary plus turns the captureless lambda into a plain function pointer. Being static, it
    // is reachable from the callbacks below without a capture, which they cannot have as C
    // callbacks.
    static const auto kAnswered = +answered;
    follow.requests.emplace_back(pa_context_get_server_info(
        context_,
        [](pa_context* /*c*/, const pa_server_info* info, void* userdata) {
            auto* self = static_cast<Impl*>(userdata);
            if (info != nullptr) {
                // A failed server-info query leaves the default source empty, yet still counts as
                // this request's answer.
                self->state_->incoming.defaultSource =
                    info->default_source_name != nullptr ? info->default_source_name : "";
            }
            kAnswered(userdata);
        },
        this));
    follow.requests.emplace_back(pa_context_get_sink_info_list(
        context_,
        [](pa_context* /*c*/, const pa_sink_info* info, int eol, void* userdata) {
            if (eol != 0) {
                kAnswered(userdata);
            } else if (info != nullptr) {
                static_cast<Impl*>(userdata)->state_->incoming.sinks.push_back(
                    deviceStateOf(*info));
            }
        },
        this));
    follow.requests.emplace_back(pa_context_get_source_info_list(
        context_,
        [](pa_context* /*c*/, const pa_source_info* info, int eol, void* userdata) {
            if (eol != 0) {
                kAnswered(userdata);
            } else if (info != nullptr) {
                static_cast<Impl*>(userdata)->state_->incoming.sources.push_back(
                    {deviceStateOf(*info), !isMicrophone(*info)});
            }
        },
        this));
    follow.requests.emplace_back(pa_context_get_card_info_list(
        context_,
        [](pa_context* /*c*/, const pa_card_info* info, int eol, void* userdata) {
            if (eol != 0) {
                kAnswered(userdata);
            } else if (info != nullptr) {
                static_cast<Impl*>(userdata)->state_->incoming.cards.push_back(cardStateOf(*info));
            }
        },
        this));
    follow.requests.emplace_back(pa_context_get_source_output_info_list(
        context_,
        [](pa_context* c, const pa_source_output_info* info, int eol, void* userdata) {
            if (eol != 0) {
                kAnswered(userdata);
            } else if (info != nullptr && info->client == pa_context_get_index(c)) {
                static_cast<Impl*>(userdata)->state_->incoming.streams.push_back(
                    {streamStateOf(*info), info->source});
            }
        },
        this));
    // A request that did not start returns null, and its callback would never count down, so the
    // whole round is dropped.
    if (std::any_of(follow.requests.begin(), follow.requests.end(),
                    [](const OperationPtr& op) { return !op; })) {
        warnSound("asking the sound server for its devices' state", {}, context_);
        dropState();
    }
}

void SoundServer::Impl::dropState() {
    if (!state_) {
        return;
    }
    for (OperationPtr& op : state_->requests) {
        // Only running operations are cancelled. Cancelled ones give no answer, which is why
        // pending is reset here.
        if (op && pa_operation_get_state(op.get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(op.get());
        }
    }
    state_->requests.clear();
    state_->pending = 0;
    state_->stale = false;
    const bool had = state_->answered;
    state_->known = {};
    state_->answered = false;
    // Listeners hear only of the loss of a state they had been told. Dropping a state never
    // answered is silent.
    if (had) {
        announceDevices();
    }
}

namespace {

// The server's stand-in output, which both servers name so when there is nothing to play on.
constexpr std::string_view kStandInOutput = "auto_null";

// Turned down: muted, or below 100 %.
bool lowStream(const StreamState& stream) {
    return stream.muted || stream.volumePercent < 100;
}

} // namespace

bool SoundServer::Impl::stateKnown() const {
    return state_ && state_->answered;
}

SoundState SoundServer::Impl::stateOf(const DevicesInUse& inUse) const {
    const std::string& output = inUse.output.name;
    const std::string& input = inUse.input.name;
    SoundState state;
    state.serverReachable = ready();
    // Unreachable or not yet answered: every field keeps its default except serverReachable.
    if (!state.serverReachable || !state_ || !state_->answered) {
        return state;
    }
    const ServerState& known = state_->known;
    for (const DeviceState& sink : known.sinks) {
        if (!output.empty() && sink.name == output) {
            state.output = sink;
            state.outputIsStandIn = !sink.card && sink.name == kStandInOutput;
        }
    }
    for (const ServerState::Source& source : known.sources) {
        if (!source.monitor && !input.empty() && source.state.name == input) {
            state.input = source.state;
        }
        // The first non-monitor source in the server's order, whichever device is in use.
        if (!source.monitor && state.someMicrophone.empty()) {
            state.someMicrophone = source.state.name;
        }
        if (source.monitor && source.state.name == known.defaultSource) {
            state.defaultInputIsMonitor = true;
        }
    }
    // Our streams on the microphone in use; one turned down is the one that tells.
    for (const ServerState::OurStream& stream : known.streams) {
        // The first matching stream is taken, and a later one replaces it only if the later one is
        // turned down and the taken one is not. A full stream then a muted one gives the muted
        // one; two muted ones give the first.
        if (state.input && stream.source == state.input->index &&
            (!state.capture || (lowStream(stream.state) && !lowStream(*state.capture)))) {
            state.capture = stream.state;
        }
    }
    state.cards = known.cards;
    return state;
}

OfferedStates SoundServer::Impl::offered() const {
    OfferedStates states;
    if (!ready() || !state_ || !state_->answered) {
        return states;
    }
    states.outputs = state_->known.sinks;
    for (const ServerState::Source& source : state_->known.sources) {
        if (!source.monitor) {
            states.inputs.push_back(source.state);
        }
    }
    return states;
}

namespace {

// What a change is called in a warning.
std::string_view changeName(DeviceChange::Kind kind) {
    switch (kind) {
    case DeviceChange::Kind::UnmuteSource:
        return "unmuting the source";
    case DeviceChange::Kind::FullSourceVolume:
        return "setting the source's volume to 100 %";
    case DeviceChange::Kind::UnmuteSink:
        return "unmuting the sink";
    case DeviceChange::Kind::FullSinkVolume:
        return "setting the sink's volume to 100 %";
    case DeviceChange::Kind::UnmuteFullCaptureStream:
        return "unmuting our record stream at 100 %";
    case DeviceChange::Kind::SetCardProfile:
        return "switching the card's profile";
    case DeviceChange::Kind::SetDefaultSource:
        return "making the source the default";
    }
    // Reached only for a value outside the kinds listed above.
    return "changing a device";
}

// One change under way: the requests it made, how many answers are still awaited, and the first
// refusal. Lives on the caller's stack; every request still running is cancelled before it goes.
struct Change {
    SoundServer::Impl* server = nullptr;
    DeviceChange what;
    std::vector<OperationPtr> operations;
    // Answers still awaited: start adds one for each request started, and answered takes one away.
    int pending = 0;
    bool found = false; // the device looked up before its volume is set was there
    std::string error;

    // A request that did not start records the context's error and adds nothing to pending.
    void start(pa_operation* operation) {
        if (operation == nullptr) {
            fail(pa_context_errno(server->context()));
            return;
        }
        ++pending;
        operations.emplace_back(operation);
    }
    void fail(int code) {
        // Only the first refusal is kept, and later ones are ignored.
        if (error.empty()) {
            const char* words = pa_strerror(code);
            error = words != nullptr ? words : HC_TR("SoundServer", "refused");
        }
    }
    void answered() {
        --pending;
        // Wakes the waiter in apply, so it checks pending again.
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
    // Sets the channel count, and each of those channels to the norm.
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
        // The set request is counted before the lookup's end is answered. With one lookup pending,
        // this makes 2, the end makes 1 and onDone makes 0, so pending never reaches zero in
        // between.
        change.start(set(change.server->context(), info->index, &volume, onDone, &change));
        return;
    }
    if (eol != 0) {
        if (!change.found) {
            // A negative eol is a failed lookup, while a list that ended without the device means
            // no such entity.
            change.fail(eol < 0 ? pa_context_errno(change.server->context()) : PA_ERR_NOENTITY);
        }
        change.answered();
    }
}

void startChange(Change& change) {
    pa_context* context = change.server->context();
    const DeviceChange& what = change.what;
    // Points into change.what, which lives as long as the change and its requests.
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
                    // The volume is set only when the stream has one that can be written; unmuting
                    // is asked for in any case.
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

SoundState SoundServer::deviceState() {
    std::lock_guard guard(*impl_);
    // Waits until both the device roster and the state are known, or until the server is
    // unreachable, in which case stateOf reports just that.
    impl_->waitFor(
        [this] { return !impl_->ready() || (impl_->rosterKnown() && impl_->stateKnown()); });
    return impl_->stateOf(impl_->inUse());
}

OfferedStates SoundServer::offeredStates() {
    std::lock_guard guard(*impl_);
    // Waits on the same condition as deviceState, so the lists are the answered ones, or empty
    // once the server is gone.
    impl_->waitFor(
        [this] { return !impl_->ready() || (impl_->rosterKnown() && impl_->stateKnown()); });
    return impl_->offered();
}

void SoundServer::setStateListener(std::function<void(const SoundState&)> listener) {
    std::lock_guard guard(*impl_);
    impl_->setStateListener(std::move(listener));
}

ChangeResult SoundServer::apply(const DeviceChange& what) {
    std::lock_guard guard(*impl_);
    if (!impl_->ready()) {
        return {false, HC_TR("SoundServer", "no sound server")};
    }
    // The answers arrive on the loop thread, so waiting for them on that thread could never see
    // them.
    if (impl_->inLoopThread()) {
        return {false, "asked on the sound thread"};
    }
    Change change;
    change.server = impl_.get();
    change.what = what;
    startChange(change);
    // Ends once every answer is in or the server has gone. A false result means the wait gave up
    // first.
    const bool answered =
        impl_->waitFor([&change] { return change.pending == 0 || !change.server->ready(); });
    // The callbacks point at this frame: none may run once it is gone.
    for (OperationPtr& operation : change.operations) {
        if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation.get());
        }
    }
    // A refusal already recorded wins over a late or lost answer.
    if (change.error.empty() && (!answered || change.pending != 0)) {
        change.error = impl_->ready()
                           ? HC_TR("SoundServer", "no answer from the sound server in time")
                           : HC_TR("SoundServer", "the sound server went away");
    }
    if (!change.error.empty()) {
        // A change without a name, such as a card's profile chosen by index, is named in the
        // warning by its profile.
        warnSound(changeName(what.kind), what.name.empty() ? what.profile : what.name,
                  std::string_view(change.error));
    }
    return {change.error.empty(), change.error};
}

} // namespace hc
