#pragma once
// What the sound server says about the devices in use, in the program's own terms: mute and
// volume of the output and the microphone, their jack ports, the cards behind them with their
// profiles, and the program's own capture stream. The server's introspection fills it; nothing
// here is measured by listening. Plain data, so pure rules and their tests use it without a
// server.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hc {

// A port's jack detection. Many jacks have none, and the server then says "unknown"; some report
// wrongly, so "no" is a hint, never proof.
enum class PortAvailability { Unknown, Yes, No };

// One profile of a card: a way of using it with so many outputs and inputs (a Bluetooth
// headset's playback profile has a sink and no source; its headset profile has both; "off" has
// neither).
struct CardProfile {
    std::string name;
    std::string description;
    std::uint32_t sinks = 0;
    std::uint32_t sources = 0;
    std::uint32_t priority = 0; // the server's preference; higher is better
    bool available = true;      // false: the server knows it cannot work now
    bool operator==(const CardProfile&) const = default;
};

struct CardState {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    std::string activeProfile; // a name from profiles; empty when the server reports none
    std::vector<CardProfile> profiles;
    bool operator==(const CardState&) const = default;

    const CardProfile* active() const {
        for (const CardProfile& profile : profiles) {
            if (!activeProfile.empty() && profile.name == activeProfile) {
                return &profile;
            }
        }
        return nullptr;
    }
};

// A sink or a source.
struct DeviceState {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    bool muted = false;
    int volumePercent = 100; // its loudest channel against the server's 100 %
    PortAvailability port = PortAvailability::Unknown; // of the active port; no port: unknown
    std::optional<std::uint32_t> card;                 // none for a virtual device
    bool operator==(const DeviceState&) const = default;
};

// The program's own capture stream, as the server has it (its volume is the server's, and a
// mixer application may have turned it down).
struct StreamState {
    std::uint32_t index = 0;
    bool muted = false;
    int volumePercent = 100;
    bool operator==(const StreamState&) const = default;
};

// Everything the server told about the devices in use, kept current by its events.
struct SoundState {
    bool serverReachable = false;
    std::optional<DeviceState> output; // the output in use
    std::optional<DeviceState> input;  // the microphone in use; none when there is none
    std::optional<StreamState> capture;
    // The system's default input is the monitor of an output (what the speakers play), and the
    // name of the first microphone the server has, which would do instead; empty when it has none.
    bool defaultInputIsMonitor = false;
    std::string someMicrophone;
    // The server's stand-in output ("dummy output") is the output in use: it plays nowhere.
    bool outputIsStandIn = false;
    std::vector<CardState> cards;
    bool operator==(const SoundState&) const = default;

    const CardState* card(std::optional<std::uint32_t> index) const {
        for (const CardState& c : cards) {
            if (index && c.index == *index) {
                return &c;
            }
        }
        return nullptr;
    }
};

// One change of a device's state that the server carries out in one call: what a fix does.
struct DeviceChange {
    enum class Kind {
        UnmuteSource,
        FullSourceVolume, // every channel to 100 %
        UnmuteSink,
        FullSinkVolume,
        UnmuteFullCaptureStream, // our capture stream unmuted and at 100 %
        SetCardProfile,
        SetDefaultSource,
    };
    Kind kind = Kind::UnmuteSource;
    std::uint32_t index = 0; // the source, sink, card or stream
    std::string name;        // the source or sink; for SetDefaultSource the new default
    std::string profile;     // SetCardProfile: the profile to switch to
};

// The outcome of a change the caller shows: done, or the server's reason for refusing.
struct ChangeResult {
    bool done = false;
    std::string error; // the server's words when it refused or could not be asked
};

} // namespace hc
