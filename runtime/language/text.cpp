#include "runtime/language/text.h"

#include <atomic>
#include <vector>

namespace hc {

namespace {

// Written once at start-up and at the end, read from every thread: atomic, so that the reads
// need no lock and ThreadSanitizer sees the hand-over.
std::atomic<const Catalogue*> inUse{nullptr};

} // namespace

void useCatalogue(const Catalogue* catalogue) {
    inUse.store(catalogue, std::memory_order_release);
}

std::string translated(const SourceText& source) {
    const Catalogue* catalogue = inUse.load(std::memory_order_acquire);
    if (catalogue != nullptr && *source.context != '\0') {
        std::string found = catalogue->find(source);
        if (!found.empty()) {
            return found;
        }
    }
    return source.text;
}

std::string withArgs(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < values.size()) {
            out += values[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace hc
