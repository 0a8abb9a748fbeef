#pragma once
// A writer of one flat JSON object, for what the program prints for scripts: names and texts
// escaped, numbers with a fixed number of decimals, null where there is no value. Pure: no Qt.
#include <span>
#include <string>
#include <string_view>

namespace hc {

// `value` with `places` decimals ("%.*f"), without a sign on a value that rounds to zero.
std::string fixedDecimal(double value, int places);

class JsonObject {
public:
    // Fields appear in the order they are added; a name is never checked for repeats.
    JsonObject& text(std::string_view name, std::string_view value);
    // A number that is not finite has no JSON form and is written as null.
    JsonObject& number(std::string_view name, double value, int places);
    JsonObject& boolean(std::string_view name, bool value);
    JsonObject& null(std::string_view name);
    // A list of texts, in order.
    JsonObject& texts(std::string_view name, std::span<const std::string_view> values);
    // The object on one line, ending in a newline.
    std::string line() const;

private:
    void key(std::string_view name);
    std::string fields_;
};

} // namespace hc
