#pragma once
// The program's one connection to the sound server (PulseAudio, or PipeWire's pulse server).
// Every sound operation of the program goes through it: playback, the recorder, the live capture.
//
// Thread rules:
// - The connection owns one mainloop thread ("hc-sound"). Every callback of the sound library,
//   and every wave-in notification routine, runs on that thread with the mainloop lock held.
//   Code running there must never wait for the mainloop (it would wait for itself) and must not
//   block for long: while it runs, no other sound event of the program is handled.
// - Any other thread touches sound-library objects only while holding the lock (Impl::lock(),
//   usable with std::lock_guard). Waiting for an answer from the server is done with the lock
//   held, through Impl::waitFor(), which releases it while asleep and is always bounded in time.
// - Nothing is posted to the GUI thread from here: the public operations of MediaRuntime,
//   WaveRecord and the wave-in layer are called from the GUI thread and return results directly;
//   what the mainloop thread produces (filled capture blocks, recorded bytes, the devices in
//   use) is handed over under the lock or as a copy in a notice.
// - The connection keeps itself up. When the server goes away, every stream fails and the
//   context is replaced on the mainloop thread by a new one, tried every
//   Impl::kRetryPeriod (never starting a server) until one is ready. The context may therefore
//   change between two locked sections and is never kept beyond one. Owners of streams that must
//   outlive a lost connection register a ConnectionWatcher; it is told, on the mainloop thread
//   and with the lock held, when a new connection is ready, and reopens its streams there
//   without waiting. Streams of the old connection stay failed until their owners release them.
// - The connection follows what the server offers (sinks, sources, defaults) through a
//   subscription on each connection, and holds the program's device choice; from both it answers
//   which devices are in use (devicesInUse() in sound_devices.h, the one rule). Watchers and the
//   devices listener hear of every change on the mainloop thread, the lock held.
// - A failed server operation leaves a warning in the logging category "hc.sound"
//   (runtime/sound/sound_log.h).
// - Objects built on the connection (MediaRuntime, WaveRecord, wave-in devices) must be gone
//   before the SoundServer is destroyed.
//
// Connecting never starts a sound server. The first attempt is waited for up to
// kConnectTimeoutMs; with no server reachable the object stays usable, every operation fails
// fast, and later attempts go on in the background.
#include "runtime/sound/device_state.h"
#include "runtime/sound/sound_devices.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hc {

// Why an answer of the server is there or not: a server that does not answer in time is told
// apart from none at all.
enum class ServerReply { Answered, NoServer, NoAnswer };

class SoundServer {
public:
    static constexpr int kConnectTimeoutMs = 2000;

    // Connects at once; waits a bounded time for the server. Without a reachable server the object
    // stays usable: connected() is false, nothing plays and no recording device is counted, until
    // a later attempt reaches one.
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool connected() const;
    // A microphone is a source that is not the monitor of an output (what the speakers play).
    // The number of microphones the server has now (asked anew); 0 without a server.
    int recordingDeviceCount();

    // What the server offers now, kept current by its events; nothing without a server or before
    // its first answer.
    std::optional<SoundDevices> devices();
    // What the server offers and the devices in use, asked of the server anew (waits a bounded
    // time), with why there is no answer when there is none.
    struct Snapshot {
        ServerReply reply = ServerReply::NoServer;
        SoundDevices offered;
        DevicesInUse inUse;
    };
    Snapshot snapshot();
    // The devices in use as the connection knows them now, without asking the server: the same
    // answer the streams follow and the devices listener is told.
    DevicesInUse devicesInUse() const;

    // The device the program plays on / records from, by name; empty for the server's default.
    // A chosen device the server does not have (yet, or any more) leaves the default in use until
    // it is there. Sounds playing and the live capture go over to the device in use at once; a
    // recording under way stays on the microphone it started with and ends when that goes away
    // (the next recording takes the new one). An input that is the monitor of an output is never
    // used.
    void chooseOutput(const std::string& name);
    void chooseInput(const std::string& name);
    std::string chosenOutput() const;
    std::string chosenInput() const;
    // Told the devices in use after every change of the devices, the defaults or the choice, on
    // the mainloop thread with the lock held: it must not wait nor call back into this object.
    // An empty function removes it; once that call has returned, the old one is never called
    // again.
    void setDevicesListener(std::function<void(const DevicesInUse&)> listener);

    // What the server says about the devices in use now (mute, volume, jack, cards, our capture
    // stream), kept current by its events; a caller right after connecting waits, bounded, for
    // the first answer.
    SoundState deviceState();
    // Told the state of the devices in use (as deviceState() gives it) after every change of it
    // or of the devices, with the same rules as the devices listener: on the mainloop thread with
    // the lock held, never waiting nor calling back into this object.
    void setStateListener(std::function<void(const SoundState&)> listener);
    // Carries out one change of a device's state (what a fix does) and waits, bounded, for the
    // server's word; not on the mainloop thread. A refusal leaves the device as it was and
    // carries the server's reason.
    ChangeResult apply(const DeviceChange& change);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace hc
