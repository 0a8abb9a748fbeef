#pragma once
// What the program remembers between runs: a few named texts in a file of its own in the
// desktop's configuration folder ($XDG_CONFIG_HOME/headset-check/, by default
// ~/.config/headset-check/). The file is replaced whole when written, so a crash never leaves it
// half-written; one that cannot be read counts as empty.
//
// Threads: one thread at a time. Needs no application object.
#include <string>
#include <string_view>

namespace hc {

class Settings {
public:
    // The file `fileName` in the program's folder of the configuration folder.
    explicit Settings(std::string_view fileName);

    // Empty when the key was never written (or was written empty).
    std::string value(std::string_view key) const;
    // An empty value removes the key. False when the file could not be written.
    bool setValue(std::string_view key, std::string_view value);

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace hc
