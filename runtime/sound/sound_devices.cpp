// The connection's view of the server's devices and the program's device choice. Everything here
// runs with the mainloop lock held; answers and events arrive on the mainloop thread.
#include "runtime/sound/sound_devices.h"

#include "runtime/sound/sound_log.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <mutex>

namespace hc {

namespace {

SoundDevice described(const std::vector<SoundDevice>& list, std::string_view name) {
    const SoundDevice* device = findDevice(list, name);
    return device != nullptr ? *device : SoundDevice{};
}

} // namespace

DevicesInUse devicesInUse(const SoundDevices& offered, std::string_view chosenOutput,
                          std::string_view chosenInput) {
    // Only microphones are among the inputs, so a chosen monitor is never used, and the default
    // input is empty when the default source is a monitor.
    const bool outputThere = findDevice(offered.outputs, chosenOutput) != nullptr;
    const bool inputThere = findDevice(offered.inputs, chosenInput) != nullptr;
    return {described(offered.outputs, outputThere ? chosenOutput : offered.defaultOutput),
            described(offered.inputs, inputThere ? chosenInput : offered.defaultInput),
            std::string(chosenOutput), std::string(chosenInput)};
}

DeviceKind kindOf(const SoundDevices& offered, std::string_view name) {
    if (findDevice(offered.outputs, name) != nullptr) {
        return DeviceKind::Output;
    }
    if (findDevice(offered.inputs, name) != nullptr) {
        return DeviceKind::Microphone;
    }
    if (findDevice(offered.monitors, name) != nullptr) {
        return DeviceKind::Monitor;
    }
    return DeviceKind::Unknown;
}

DevicesInUse SoundServer::Impl::inUse() const {
    return hc::devicesInUse(roster_, chosenOutput_, chosenInput_);
}

ServerReply SoundServer::Impl::refreshAndWait() {
    if (!ready()) {
        return whyNotReady();
    }
    if (inLoopThread()) {
        return rosterKnown_ ? ServerReply::Answered : ServerReply::NoAnswer;
    }
    const std::uint64_t before = rosterAnswers_;
    refreshRoster();
    if (!waitFor([this, before] { return rosterAnswers_ != before || !ready(); })) {
        warnNoAnswer("asking the sound server for its devices", {}, kAnswerTimeout);
        return ServerReply::NoAnswer;
    }
    return rosterAnswers_ != before ? ServerReply::Answered : whyNotReady();
}

void SoundServer::Impl::chooseOutput(const std::string& name) {
    if (name != chosenOutput_) {
        chosenOutput_ = name;
        announceDevices();
    }
}

void SoundServer::Impl::chooseInput(const std::string& name) {
    if (name != chosenInput_) {
        chosenInput_ = name;
        announceDevices();
    }
}

void SoundServer::Impl::announceDevices() {
    if (announce_ == nullptr) {
        announce_ = api()->defer_new(api(), onAnnounce, this);
    }
    if (announce_ != nullptr) {
        api()->defer_enable(announce_, 1);
    }
}

void SoundServer::Impl::onAnnounce(pa_mainloop_api* api, pa_defer_event* event, void* userdata) {
    api->defer_enable(event, 0);
    auto* self = static_cast<Impl*>(userdata);
    if (self->closing_) {
        return;
    }
    // A watcher may go away from inside another's call (its owner closing a stream there does
    // not, but be safe): only those still watching are told.
    const std::vector<ConnectionWatcher*> watchers = self->watchers_;
    for (ConnectionWatcher* watcher : watchers) {
        if (std::find(self->watchers_.begin(), self->watchers_.end(), watcher) !=
            self->watchers_.end()) {
            watcher->onDevicesChanged();
        }
    }
    if (self->devicesListener_) {
        self->devicesListener_(self->inUse());
    }
    if (self->stateListener_) {
        self->stateListener_(self->stateOf(self->inUse()));
    }
}

void SoundServer::Impl::onContextEvent(pa_context* /*context*/, pa_subscription_event_type_t type,
                                       std::uint32_t /*index*/, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A device's own changes (volume, running or idle, our own streams starting) come often and
    // never add or remove one, nor make a source more or less of a microphone; its description
    // changing is rare enough to wait for the next device to come or go. The watchers hear of
    // the rest once the roster has been asked again, so that they look at what holds now.
    const bool relevant =
        facility == PA_SUBSCRIPTION_EVENT_SERVER ||
        ((facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE) &&
         kind != PA_SUBSCRIPTION_EVENT_CHANGE);
    if (relevant && !self->closing_) {
        self->refreshRoster();
    }
    // The devices' own state follows every change, volume and mute included: the causes of
    // silence are read from it.
    if (!self->closing_ && facility != PA_SUBSCRIPTION_EVENT_CLIENT) {
        self->refreshState();
    }
}

void SoundServer::Impl::refreshRoster() {
    if (!rosterRequests_.empty()) {
        rosterStale_ = true;
        return;
    }
    if (!ready()) {
        return;
    }
    rosterStale_ = false;
    incoming_ = {};
    incomingDefaultSource_.clear();
    rosterPending_ = 3;
    // One request per list; each ends its part with eol, and the roster is taken once all three
    // have. A lost connection cancels them without an answer (dropRoster clears them).
    rosterRequests_.emplace_back(pa_context_get_server_info(
        context_,
        [](pa_context* /*c*/, const pa_server_info* info, void* userdata) {
            auto* self = static_cast<Impl*>(userdata);
            if (info != nullptr) {
                self->incoming_.defaultOutput =
                    info->default_sink_name != nullptr ? info->default_sink_name : "";
                self->incomingDefaultSource_ =
                    info->default_source_name != nullptr ? info->default_source_name : "";
            }
            self->rosterAnswered();
        },
        this));
    rosterRequests_.emplace_back(pa_context_get_sink_info_list(
        context_,
        [](pa_context* /*c*/, const pa_sink_info* info, int eol, void* userdata) {
            auto* self = static_cast<Impl*>(userdata);
            if (eol != 0) {
                self->rosterAnswered();
            } else if (info != nullptr) {
                self->incoming_.outputs.push_back(
                    {info->name, info->description != nullptr ? info->description : info->name});
            }
        },
        this));
    rosterRequests_.emplace_back(pa_context_get_source_info_list(
        context_,
        [](pa_context* /*c*/, const pa_source_info* info, int eol, void* userdata) {
            auto* self = static_cast<Impl*>(userdata);
            if (eol != 0) {
                self->rosterAnswered();
            } else if (info != nullptr) {
                (isMicrophone(*info) ? self->incoming_.inputs : self->incoming_.monitors)
                    .push_back({info->name,
                                info->description != nullptr ? info->description : info->name});
            }
        },
        this));
    if (std::any_of(rosterRequests_.begin(), rosterRequests_.end(),
                    [](const OperationPtr& op) { return !op; })) {
        warnSound("asking the sound server for its devices", {}, context_);
        dropRoster();
    }
}

void SoundServer::Impl::rosterAnswered() {
    if (--rosterPending_ > 0) {
        return;
    }
    // The library keeps an operation alive until its callback has returned, so dropping ours
    // from inside the last one is safe.
    rosterRequests_.clear();
    if (rosterStale_) {
        refreshRoster();
        return;
    }
    incoming_.defaultInput = findDevice(incoming_.inputs, incomingDefaultSource_) != nullptr
                                 ? incomingDefaultSource_
                                 : std::string();
    // Asked again for a snapshot, the roster is often as it was: nobody hears of that.
    const bool changed = !rosterKnown_ || !(incoming_ == roster_);
    roster_ = std::move(incoming_);
    incoming_ = {};
    rosterKnown_ = true;
    ++rosterAnswers_;
    signal();
    if (changed) {
        announceDevices();
    }
}

void SoundServer::Impl::dropRoster() {
    for (OperationPtr& op : rosterRequests_) {
        if (op && pa_operation_get_state(op.get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(op.get());
        }
    }
    rosterRequests_.clear();
    rosterPending_ = 0;
    rosterStale_ = false;
    const bool had = rosterKnown_;
    roster_ = {};
    rosterKnown_ = false;
    if (had) {
        announceDevices();
    }
}

std::optional<SoundDevices> SoundServer::devices() {
    std::lock_guard guard(*impl_);
    if (!impl_->ready()) {
        return std::nullopt;
    }
    // The first answer follows the connection closely; a caller right after connecting waits
    // for it, bounded.
    impl_->waitFor([this] { return impl_->rosterKnown() || !impl_->ready(); });
    if (!impl_->rosterKnown()) {
        return std::nullopt;
    }
    return impl_->roster();
}

void SoundServer::chooseOutput(const std::string& name) {
    std::lock_guard guard(*impl_);
    impl_->chooseOutput(name);
}

void SoundServer::chooseInput(const std::string& name) {
    std::lock_guard guard(*impl_);
    impl_->chooseInput(name);
}

std::string SoundServer::chosenOutput() const {
    std::lock_guard guard(*impl_);
    return impl_->chosenOutput();
}

std::string SoundServer::chosenInput() const {
    std::lock_guard guard(*impl_);
    return impl_->chosenInput();
}

SoundServer::Snapshot SoundServer::snapshot() {
    std::lock_guard guard(*impl_);
    Snapshot now;
    now.reply = impl_->refreshAndWait();
    if (now.reply == ServerReply::Answered) {
        now.offered = impl_->roster();
        now.inUse = impl_->inUse();
    }
    return now;
}

DevicesInUse SoundServer::devicesInUse() const {
    std::lock_guard guard(*impl_);
    return impl_->inUse();
}

void SoundServer::setDevicesListener(std::function<void(const DevicesInUse&)> listener) {
    std::lock_guard guard(*impl_);
    impl_->setDevicesListener(std::move(listener));
}

} // namespace hc
