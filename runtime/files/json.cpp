/*
 * Builds one JSON object as text. Each adder appends to one growing string: a comma when fields
 * already exist, then the escaped name, a colon and the value. line() wraps that string in braces.
 * Fields can be added in any order and any number of times, and nothing is checked or closed until
 * line() is called.
 */
#include "runtime/files/json.h"

#include <cmath>
#include <cstdio>

namespace hc {

namespace {

// UTF-8 passes as it is; quotes, backslashes and control characters are escaped.
void appendString(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += ch;
        }
    }
    out += '"';
}

} // namespace

std::string fixedDecimal(double value, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    std::string out(text);
    // Example: -0.004 with 2 places prints "-0.00". Every character is in "-0.", so the sign is
    // erased and "0.00" is returned. A value like "-0.01" keeps its sign because '1' is not in
    // that set.
    if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) {
        out.erase(0, 1);
    }
    return out;
}

void JsonObject::key(std::string_view name) {
    // Only the first field goes in without a leading comma, so the fields always join as
    // "a":1,"b":2.
    if (!fields_.empty()) {
        fields_ += ',';
    }
    appendString(fields_, name);
    fields_ += ':';
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
    key(name);
    appendString(fields_, value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view name, double value, int places) {
    if (!std::isfinite(value)) {
        return null(name);
    }
    key(name);
    fields_ += fixedDecimal(value, places);
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
    key(name);
    fields_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(std::string_view name) {
    key(name);
    fields_ += "null";
    return *this;
}

JsonObject& JsonObject::texts(std::string_view name, std::span<const std::string_view> values) {
    key(name);
    fields_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            fields_ += ',';
        }
        appendString(fields_, values[i]);
    }
    fields_ += ']';
    return *this;
}

std::string JsonObject::line() const {
    // With no fields added, this gives "{}" followed by a newline.
    return "{" + fields_ + "}\n";
}

} // namespace hc
