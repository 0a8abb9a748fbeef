// The causes of silence, from tables of the server's facts beside the level's verdict. Each row
// says why its causes follow: a microphone cause needs a verdict it explains (muted: silent or
// quiet), the output's need none, and the server's absence hides everything else.
#include "monitor/causes.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace hc;
using Kind = DeviceChange::Kind;

namespace {

constexpr std::uint32_t kSpeakers = 1;
constexpr std::uint32_t kMicrophone = 2;
constexpr std::uint32_t kCaptureStream = 7;
constexpr std::uint32_t kHeadsetCard = 5;
constexpr std::uint32_t kBuiltInCard = 3;

DeviceState device(std::uint32_t index, const char* name) {
    DeviceState d;
    d.index = index;
    d.name = name;
    d.description = name;
    return d;
}

// A private rig's devices as a healthy desktop has them: speakers and a microphone at 100 %,
// unmuted, jack detection unknown, and the program's capture stream at 100 %.
SoundState healthy() {
    SoundState s;
    s.serverReachable = true;
    s.output = device(kSpeakers, "spk");
    s.input = device(kMicrophone, "mic");
    s.capture = StreamState{kCaptureStream, false, 100};
    s.someMicrophone = "mic";
    return s;
}

// A Bluetooth headset as the servers list it: "off", a playback profile (one sink, priority
// 40) and two headset profiles with a microphone (priorities 30 and 20), which are available
// only when the headset offers them.
CardState headsetCard(const char* active, bool headsetAvailable) {
    CardState card;
    card.index = kHeadsetCard;
    card.name = "bluez_card.00_11_22_33_44_55";
    card.activeProfile = active;
    card.profiles = {
        {"off", "Off", 0, 0, 0, true},
        {"a2dp-sink", "High Fidelity Playback", 1, 0, 40, true},
        {"headset-head-unit-cvsd", "Headset Head Unit (CVSD)", 1, 1, 20, headsetAvailable},
        {"headset-head-unit", "Headset Head Unit (mSBC)", 1, 1, 30, headsetAvailable},
    };
    return card;
}

// A built-in card switched off: its input-only profile has a higher priority than the duplex
// one here, so that the rows show that keeping the other direction comes first.
CardState builtInCardOff() {
    CardState card;
    card.index = kBuiltInCard;
    card.name = "alsa_card.pci-0000_00_1f.3";
    card.activeProfile = "off";
    card.profiles = {
        {"off", "Off", 0, 0, 0, true},
        {"output:analog-stereo", "Analog Stereo Output", 1, 0, 6500, true},
        {"input:analog-stereo", "Analog Stereo Input", 0, 1, 6600, true},
        {"output:analog-stereo+input:analog-stereo", "Analog Stereo Duplex", 1, 1, 6565, true},
    };
    return card;
}

// The headset plays in `profile`; there is no other microphone, so none is in use.
SoundState headsetOnly(const char* profile, bool headsetAvailable) {
    SoundState s = healthy();
    s.cards = {headsetCard(profile, headsetAvailable)};
    s.output->card = kHeadsetCard;
    s.input.reset();
    s.capture.reset();
    s.someMicrophone.clear();
    return s;
}

struct ExpectedFix {
    Kind kind;
    std::uint32_t index;
    std::string name;
    std::string profile;
};

struct Row {
    const char* what;
    SoundState state;
    Verdict verdict;
    std::vector<std::string> codes;
    std::vector<std::optional<ExpectedFix>> fixes; // one per code
};

template <typename Change> SoundState with(Change change) {
    SoundState s = healthy();
    change(s);
    return s;
}

std::vector<Row> rows() {
    const ExpectedFix unmuteMic{Kind::UnmuteSource, kMicrophone, "mic", ""};
    const ExpectedFix fullMic{Kind::FullSourceVolume, kMicrophone, "mic", ""};
    const ExpectedFix fullStream{Kind::UnmuteFullCaptureStream, kCaptureStream, "", ""};
    const ExpectedFix unmuteSpk{Kind::UnmuteSink, kSpeakers, "spk", ""};
    const ExpectedFix fullSpk{Kind::FullSinkVolume, kSpeakers, "spk", ""};
    const ExpectedFix headsetProfile{Kind::SetCardProfile, kHeadsetCard,
                                     "bluez_card.00_11_22_33_44_55", "headset-head-unit"};
    const ExpectedFix duplex{Kind::SetCardProfile, kBuiltInCard, "alsa_card.pci-0000_00_1f.3",
                             "output:analog-stereo+input:analog-stereo"};
    const auto none = std::nullopt;
    return {
        // Healthy devices show nothing, whatever is heard: a silent room is not a fault.
        {"healthy, ok", healthy(), Verdict::Ok, {}, {}},
        {"healthy, silent", healthy(), Verdict::Silent, {}, {}},
        {"healthy, clipping", healthy(), Verdict::Clipping, {}, {}},
        // A muted source delivers zeros: it explains silence, and a quiet verdict whose window
        // still holds sound from before the mute.
        {"muted mic, silent",
         with([](SoundState& s) { s.input->muted = true; }),
         Verdict::Silent,
         {"input-muted"},
         {unmuteMic}},
        {"muted mic, quiet",
         with([](SoundState& s) { s.input->muted = true; }),
         Verdict::Quiet,
         {"input-muted"},
         {unmuteMic}},
        // Sound is heard, so the mute the server reports does not explain anything.
        {"muted mic, ok", with([](SoundState& s) { s.input->muted = true; }), Verdict::Ok, {}, {}},
        // 9 % is below the 10 % line, 10 % is on it and left alone.
        {"mic at 9 %, quiet",
         with([](SoundState& s) { s.input->volumePercent = 9; }),
         Verdict::Quiet,
         {"input-volume-low"},
         {fullMic}},
        {"mic at 10 %, silent",
         with([](SoundState& s) { s.input->volumePercent = 10; }),
         Verdict::Silent,
         {},
         {}},
        {"mic at 3 %, ok",
         with([](SoundState& s) { s.input->volumePercent = 3; }),
         Verdict::Ok,
         {},
         {}},
        // Two at once, each with its own fix, in the list's order.
        {"muted mic at 3 %, silent",
         with([](SoundState& s) {
             s.input->muted = true;
             s.input->volumePercent = 3;
         }),
         Verdict::Silent,
         {"input-muted", "input-volume-low"},
         {unmuteMic, fullMic}},
        // The program's own stream: muted, or turned down below the line, by a mixer.
        {"our stream muted, silent",
         with([](SoundState& s) { s.capture->muted = true; }),
         Verdict::Silent,
         {"input-stream-low"},
         {fullStream}},
        {"our stream at 5 %, quiet",
         with([](SoundState& s) { s.capture->volumePercent = 5; }),
         Verdict::Quiet,
         {"input-stream-low"},
         {fullStream}},
        // A jack reported unplugged explains silence; only the user can plug it in.
        {"mic jack unplugged, silent",
         with([](SoundState& s) { s.input->port = PortAvailability::No; }),
         Verdict::Silent,
         {"input-port-unplugged"},
         {none}},
        // Jack detection is often wrong: with sound heard the report is ignored.
        {"mic jack unplugged, ok",
         with([](SoundState& s) { s.input->port = PortAvailability::No; }),
         Verdict::Ok,
         {},
         {}},
        // Most jacks cannot tell: unknown is no cause.
        {"mic jack unknown, silent",
         with([](SoundState& s) { s.input->port = PortAvailability::Unknown; }),
         Verdict::Silent,
         {},
         {}},
        {"mic jack plugged, silent",
         with([](SoundState& s) { s.input->port = PortAvailability::Yes; }),
         Verdict::Silent,
         {},
         {}},
        // A Bluetooth headset playing in its playback profile has no microphone; its headset
        // profiles have one, and the fix takes the one the server prefers (mSBC, priority 30).
        {"headset in playback profile, headset profile available",
         headsetOnly("a2dp-sink", true),
         Verdict::NoMicrophone,
         {"input-profile-without-microphone"},
         {headsetProfile}},
        // When the headset offers no headset profile, nothing would give a microphone.
        {"headset in playback profile, no headset profile",
         headsetOnly("a2dp-sink", false),
         Verdict::NoMicrophone,
         {"no-microphone"},
         {none}},
        // Already in the headset profile (its source exists and is in use): nothing to switch.
        {"headset in headset profile, ok",
         [] {
             SoundState s = healthy();
             s.cards = {headsetCard("headset-head-unit", true)};
             s.output->card = kHeadsetCard;
             s.input->card = kHeadsetCard;
             return s;
         }(),
         Verdict::Ok,
         {},
         {}},
        // The laptop's microphone works while the headset plays: nothing to explain.
        {"headset in playback profile, another mic ok",
         [] {
             SoundState s = healthy();
             s.cards = {headsetCard("a2dp-sink", true)};
             s.output->card = kHeadsetCard;
             return s;
         }(),
         Verdict::Ok,
         {},
         {}},
        // The other microphone hears nothing: the headset's would be the one meant.
        {"headset in playback profile, another mic silent",
         [] {
             SoundState s = healthy();
             s.cards = {headsetCard("a2dp-sink", true)};
             s.output->card = kHeadsetCard;
             return s;
         }(),
         Verdict::Silent,
         {"input-profile-without-microphone"},
         {headsetProfile}},
        // A card switched off leaves no microphone; the fix turns on the profile that has one
        // and keeps the output too (duplex), ahead of the input-only profile's higher priority.
        {"card off, no microphone",
         [] {
             SoundState s = healthy();
             s.cards = {builtInCardOff()};
             s.input.reset();
             s.capture.reset();
             s.someMicrophone.clear();
             return s;
         }(),
         Verdict::NoMicrophone,
         {"input-card-off"},
         {duplex}},
        // The same card is also why there is no output: the server's stand-in plays instead.
        // One profile serves both.
        {"card off, stand-in output",
         [] {
             SoundState s = healthy();
             s.cards = {builtInCardOff()};
             s.input.reset();
             s.capture.reset();
             s.someMicrophone.clear();
             s.outputIsStandIn = true;
             s.output = device(0, "auto_null");
             return s;
         }(),
         Verdict::NoMicrophone,
         {"input-card-off", "output-card-off"},
         {duplex, duplex}},
        // The system's default input is the speakers' monitor while a microphone exists: the
        // fix makes that microphone the default.
        {"monitor as default",
         [] {
             SoundState s = healthy();
             s.input.reset();
             s.capture.reset();
             s.defaultInputIsMonitor = true;
             return s;
         }(),
         Verdict::NoMicrophone,
         {"monitor-as-default"},
         {ExpectedFix{Kind::SetDefaultSource, 0, "mic", ""}}},
        // A monitor as the default with no microphone anywhere: only the user can help.
        {"monitor as default, no microphone",
         [] {
             SoundState s = healthy();
             s.input.reset();
             s.capture.reset();
             s.defaultInputIsMonitor = true;
             s.someMicrophone.clear();
             return s;
         }(),
         Verdict::NoMicrophone,
         {"no-microphone"},
         {none}},
        // Without a server nothing else is known, whatever stale facts say.
        {"no server",
         [] {
             SoundState s = healthy();
             s.serverReachable = false;
             s.input->muted = true;
             s.output->muted = true;
             return s;
         }(),
         Verdict::NoMicrophone,
         {"no-server"},
         {none}},
        // The output is judged by ear, so its causes stand with any verdict.
        {"muted speakers, mic ok",
         with([](SoundState& s) { s.output->muted = true; }),
         Verdict::Ok,
         {"output-muted"},
         {unmuteSpk}},
        {"muted speakers at 0 %, mic ok",
         with([](SoundState& s) {
             s.output->muted = true;
             s.output->volumePercent = 0;
         }),
         Verdict::Ok,
         {"output-muted", "output-volume-low"},
         {unmuteSpk, fullSpk}},
        {"speakers at 10 %",
         with([](SoundState& s) { s.output->volumePercent = 10; }),
         Verdict::Ok,
         {},
         {}},
        {"headphone jack unplugged",
         with([](SoundState& s) { s.output->port = PortAvailability::No; }),
         Verdict::Ok,
         {"output-port-unplugged"},
         {none}},
        // Both devices at once: the microphone's causes first.
        {"muted mic and muted speakers",
         with([](SoundState& s) {
             s.input->muted = true;
             s.output->muted = true;
         }),
         Verdict::Silent,
         {"input-muted", "output-muted"},
         {unmuteMic, unmuteSpk}},
        // The stand-in output with no card to switch on: no setting explains it.
        {"stand-in output, no card",
         [] {
             SoundState s = healthy();
             s.outputIsStandIn = true;
             s.output = device(0, "auto_null");
             s.output->muted = true;
             return s;
         }(),
         Verdict::Ok,
         {},
         {}},
    };
}

TEST(Causes, FromFactsAndVerdict) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        const std::vector<Cause> causes = findCauses(row.state, row.verdict);
        std::vector<std::string> codes;
        codes.reserve(causes.size());
        for (const Cause& cause : causes) {
            codes.emplace_back(causeKey(cause.code));
        }
        EXPECT_EQ(codes, row.codes);
        ASSERT_EQ(row.fixes.size(), row.codes.size()) << "the table itself";
        for (std::size_t i = 0; i < causes.size() && i < row.fixes.size(); ++i) {
            const Cause& cause = causes[i];
            const std::optional<ExpectedFix>& expected = row.fixes[i];
            EXPECT_FALSE(cause.text.empty()) << codes[i];
            ASSERT_EQ(cause.fix.has_value(), expected.has_value()) << codes[i];
            // A fix has a button, and a cause without one has none.
            EXPECT_EQ(cause.fixText.empty(), !expected.has_value()) << codes[i];
            if (expected) {
                EXPECT_EQ(cause.fix->kind, expected->kind) << codes[i];
                EXPECT_EQ(cause.fix->index, expected->index) << codes[i];
                EXPECT_EQ(cause.fix->name, expected->name) << codes[i];
                EXPECT_EQ(cause.fix->profile, expected->profile) << codes[i];
            }
        }
    }
}

// The codes are what scripts read: stable, distinct, in the list's order.
TEST(Causes, CodesAreStableAndDistinct) {
    const std::vector<std::string> expected = {"input-muted",
                                               "input-volume-low",
                                               "input-stream-low",
                                               "input-port-unplugged",
                                               "input-profile-without-microphone",
                                               "input-card-off",
                                               "no-microphone",
                                               "monitor-as-default",
                                               "no-server",
                                               "output-muted",
                                               "output-volume-low",
                                               "output-port-unplugged",
                                               "output-card-off"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(causeKey(static_cast<CauseCode>(i)), expected[i]);
    }
}

// Which profile a fix switches a card to.
TEST(Causes, ProfileChoice) {
    struct Case {
        const char* what = nullptr;
        CardState card;
        bool wantSources = false;
        const char* expected = nullptr; // null: none
    };
    CardState unavailableDuplex = builtInCardOff();
    unavailableDuplex.profiles[3].available = false;
    const Case cases[] = {
        // Both headset profiles have a microphone; mSBC has the higher priority.
        {"headset", headsetCard("a2dp-sink", true), true, "headset-head-unit"},
        {"headset unavailable", headsetCard("a2dp-sink", false), true, nullptr},
        // For an output, every headset profile plays; those with a microphone too are kept
        // ahead of the playback profile's higher priority, so nothing the user had is lost.
        {"headset, output wanted", headsetCard("off", true), false, "headset-head-unit"},
        {"headset, output wanted, no headset profile", headsetCard("off", false), false,
         "a2dp-sink"},
        // Duplex keeps both directions, ahead of the input-only profile's higher priority.
        {"built-in, input wanted", builtInCardOff(), true,
         "output:analog-stereo+input:analog-stereo"},
        // With duplex unavailable, the input-only profile is what is left.
        {"built-in without duplex", unavailableDuplex, true, "input:analog-stereo"},
        {"built-in without duplex, output wanted", unavailableDuplex, false,
         "output:analog-stereo"},
    };
    for (const Case& c : cases) {
        const CardProfile* profile = profileWith(c.card, c.wantSources);
        if (c.expected == nullptr) {
            EXPECT_EQ(profile, nullptr) << c.what;
        } else {
            ASSERT_NE(profile, nullptr) << c.what;
            EXPECT_EQ(profile->name, c.expected) << c.what;
        }
    }
}

} // namespace
