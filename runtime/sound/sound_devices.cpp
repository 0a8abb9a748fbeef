// The connection's view of the server's devices and the program's device choice. Everything here
// runs with the mainloop lock held; answers and events arrive on the mainloop thread.
#include "runtime/sound/sound_devices.h"

#include "runtime/sound/sound_server.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <mutex>

namespace hc {

std::string SoundServer::Impl::outputDevice() const {
    return findDevice(roster_.outputs, chosenOutput_) != nullptr ? chosenOutput_ : std::string();
}

std::string SoundServer::Impl::inputDevice() const {
    // Only microphones are in the roster's inputs, so a chosen monitor is never connected to.
    return findDevice(roster_.inputs, chosenInput_) != nullptr ? chosenInput_ : std::string();
}

std::string SoundServer::Impl::outputInUse() const {
    const std::string chosen = outputDevice();
    return chosen.empty() ? roster_.defaultOutput : chosen;
}

std::string SoundServer::Impl::inputInUse() const {
    const std::string chosen = inputDevice();
    return chosen.empty() ? roster_.defaultInput : chosen;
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
        self->devicesListener_();
    }
    if (self->stateListener_) {
        self->stateListener_(self->stateOf(self->outputInUse(), self->inputInUse()));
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
            } else if (info != nullptr && isMicrophone(*info)) {
                self->incoming_.inputs.push_back(
                    {info->name, info->description != nullptr ? info->description : info->name});
            }
        },
        this));
    if (std::any_of(rosterRequests_.begin(), rosterRequests_.end(),
                    [](const OperationPtr& op) { return !op; })) {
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
    roster_ = std::move(incoming_);
    incoming_ = {};
    rosterKnown_ = true;
    signal();
    announceDevices();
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

namespace {

SoundDevice described(const std::vector<SoundDevice>& list, const std::string& name) {
    const SoundDevice* device = findDevice(list, name);
    return device != nullptr ? *device : SoundDevice{};
}

} // namespace

SoundDevice SoundServer::outputInUse() const {
    std::lock_guard guard(*impl_);
    return described(impl_->roster().outputs, impl_->outputInUse());
}

SoundDevice SoundServer::inputInUse() const {
    std::lock_guard guard(*impl_);
    return described(impl_->roster().inputs, impl_->inputInUse());
}

void SoundServer::setDevicesListener(std::function<void()> listener) {
    std::lock_guard guard(*impl_);
    impl_->setDevicesListener(std::move(listener));
}

} // namespace hc
