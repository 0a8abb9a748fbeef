#pragma once
// Driving the `pulse` fixture's own daemon from inside a test: its start and stop scripts on its
// own directory, pactl against it, an outage that always ends with the server back and warm, a
// second microphone loaded for as long as a test needs one, and the fixture's own microphone
// pulled out and plugged in again. The fixture's directory comes from
// the environment (HC_TEST_PULSE_DIR, set for every test with a server of its own); the test
// target defines HC_TEST_FIXTURES_DIR (where the scripts are).
#include "tests/support/sound_rig.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if !defined(HC_TEST_FIXTURES_DIR)
#error "the test target defines HC_TEST_FIXTURES_DIR"
#endif

namespace hc::testing {

inline std::string shellQuoted(const std::string& s) {
    return "'" + s + "'";
}

// The directory of the server this test runs against.
inline std::string pulseDir() {
    const char* dir = std::getenv("HC_TEST_PULSE_DIR");
    if (dir == nullptr) {
        ADD_FAILURE() << "HC_TEST_PULSE_DIR is not set: the test has no server of its own";
        return "/nonexistent";
    }
    return dir;
}

// Runs pulse-start or pulse-stop on the fixture's directory; the script's exit status. A test
// binary started by hand, outside CTest, has no directory of its own: nothing is run then, since a
// server started on a made-up path would answer every later client that names that path.
inline int runFixtureScript(const char* script) {
    if (std::getenv("HC_TEST_PULSE_DIR") == nullptr) {
        ADD_FAILURE() << "HC_TEST_PULSE_DIR is not set: " << script << " not run";
        return -1;
    }
    const std::string command = shellQuoted(std::string(HC_TEST_FIXTURES_DIR) + "/" + script) +
                                " " + shellQuoted(pulseDir()) + " >/dev/null";
    return std::system(command.c_str());
}

// Runs pactl against the private server; its standard output, or nothing on failure.
inline std::optional<std::string> pactl(const std::string& arguments) {
    const std::string command = "pactl " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        out += chunk.data();
    }
    return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// Kills the fixture's daemon for as long as it lives (or until end()), then starts it again and
// waits until it is warm.
class ServerOutage {
public:
    ServerOutage() { EXPECT_EQ(runFixtureScript("pulse-stop"), 0); }
    ~ServerOutage() {
        if (!ended_) {
            end();
        }
    }
    ServerOutage(const ServerOutage&) = delete;
    ServerOutage& operator=(const ServerOutage&) = delete;

    // Brings the server back; notes when its socket appeared, which is when clients can reach it.
    // Safe to call from another thread than the one that made the outage.
    void end() {
        ended_ = true;
        const std::filesystem::path socket = std::filesystem::path(pulseDir()) / "native";
        std::atomic<bool> starting{true};
        std::thread watcher([&] {
            while (starting && !std::filesystem::exists(socket)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            reachableAt_ = Clock::now();
            reachable_ = true;
        });
        const int rc = runFixtureScript("pulse-start");
        starting = false;
        watcher.join();
        warmAt_ = Clock::now();
        back_ = true;
        ASSERT_EQ(rc, 0) << "the fixture's server did not come back";
    }

    // Whether the socket has appeared, and when; whether pulse-start has returned, and when.
    bool reachable() const { return reachable_; }
    Clock::time_point reachableAt() const { return reachableAt_; }
    bool back() const { return back_; }
    Clock::time_point warmAt() const { return warmAt_; }

private:
    std::atomic<bool> ended_{false};
    std::atomic<bool> reachable_{false};
    std::atomic<bool> back_{false};
    Clock::time_point reachableAt_{};
    Clock::time_point warmAt_{};
};

// A second microphone (a headset plugged in): a null sink of the microphone's format and a remap
// source over its monitor. Unloaded again, with the fixture's microphone the default, when the
// object goes.
class SecondMicrophone {
public:
    static constexpr const char* kSink = "headset";
    static constexpr const char* kSource = "headsetmic";

    SecondMicrophone() {
        for (const std::string& args :
             {std::string("module-null-sink sink_name=") + kSink +
                  " format=s16le rate=16000 channels=1 channel_map=mono",
              std::string("module-remap-source source_name=") + kSource + " master=" + kSink +
                  ".monitor format=s16le rate=16000 channels=1 channel_map=mono "
                  "master_channel_map=mono"}) {
            const auto index = pactl("load-module " + args);
            EXPECT_TRUE(index.has_value()) << args;
            if (index) {
                modules_.push_back(*index);
            }
        }
    }
    ~SecondMicrophone() {
        pactl("set-default-source mic");
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
            pactl("unload-module " + *it);
        }
    }
    SecondMicrophone(const SecondMicrophone&) = delete;
    SecondMicrophone& operator=(const SecondMicrophone&) = delete;

    bool loaded() const { return modules_.size() == 2; }

private:
    std::vector<std::string> modules_;
};

// The fixture's microphone (`mic`, a remap source over micsink's monitor) pulled out for as long
// as the object lives, leaving only the sinks' monitors; plugIn() and unplug() do what a user does
// with a headset meanwhile. Plugged in again, and the default source, when the object goes.
class UnpluggedMicrophone {
public:
    static constexpr const char* kSource = "mic";

    UnpluggedMicrophone() { unplug(); }
    ~UnpluggedMicrophone() {
        if (out_) {
            plugIn();
        }
        pactl(std::string("set-default-source ") + kSource);
    }
    UnpluggedMicrophone(const UnpluggedMicrophone&) = delete;
    UnpluggedMicrophone& operator=(const UnpluggedMicrophone&) = delete;

    // Whether the microphone is out now.
    bool out() const { return out_; }

    void unplug() {
        const auto modules = pactl("list short modules");
        if (!modules) {
            ADD_FAILURE() << "pactl cannot list the modules";
            return;
        }
        // One module per line: index, name, arguments, separated by tabs.
        const std::string wanted = std::string("source_name=") + kSource + " ";
        std::size_t start = 0;
        while (start < modules->size()) {
            const std::size_t end = std::min(modules->find('\n', start), modules->size());
            const std::string line = modules->substr(start, end - start);
            if (line.find("module-remap-source") != std::string::npos &&
                line.find(wanted) != std::string::npos) {
                const std::string index = line.substr(0, line.find('\t'));
                out_ = pactl("unload-module " + index).has_value();
                EXPECT_TRUE(out_) << "unload-module " << index;
                return;
            }
            start = end + 1;
        }
        ADD_FAILURE() << "the fixture's microphone is not loaded:\n" << *modules;
    }

    // The same microphone as the fixture makes it; the server takes it as its default again.
    void plugIn() {
        const auto index =
            pactl(std::string("load-module module-remap-source source_name=") + kSource +
                  " master=micsink.monitor format=s16le rate=16000 channels=1 "
                  "channel_map=mono master_channel_map=mono "
                  "source_properties=device.description=mic");
        EXPECT_TRUE(index.has_value()) << "the microphone could not be plugged in again";
        out_ = out_ && !index.has_value();
    }

private:
    bool out_ = false;
};

} // namespace hc::testing
