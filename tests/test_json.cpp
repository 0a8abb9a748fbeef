// The writer of the JSON objects printed for scripts: field order, escaping, fixed decimals and
// null where there is no value.
#include "runtime/files/json.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace hc {
namespace {

TEST(Json, WritesFieldsInOrderWithTextsEscaped) {
    const std::string line = JsonObject()
                                 .text("name", "usb \"mic\"\\1\n\t")
                                 .text("utf-8", "麦克风")
                                 .number("level", -12.04, 1)
                                 .null("missing")
                                 .boolean("heard", true)
                                 .boolean("clipped", false)
                                 .line();
    EXPECT_EQ(line, "{\"name\":\"usb \\\"mic\\\"\\\\1\\u000a\\u0009\",\"utf-8\":\"麦克风\","
                    "\"level\":-12.0,\"missing\":null,\"heard\":true,\"clipped\":false}\n");
    // An object with no fields still prints its braces and the closing newline.
    EXPECT_EQ(JsonObject().line(), "{}\n");
}

TEST(Json, NumbersHaveFixedDecimalsAndNoSignedZeroAndNoNonFiniteValue) {
    struct Row {
        double value;
        int places;
        const char* written;
    };
    // -0.04 at one place rounds to 0.0 and so loses its sign, while -0.06 rounds away to -0.1; NaN
    // and both infinities become null.
    const Row rows[] = {
        {3.0, 3, "3.000"},
        {-0.04, 1, "0.0"}, // rounds to zero: no sign
        {-0.06, 1, "-0.1"},
        {0.1021, 3, "0.102"},
        {std::numeric_limits<double>::quiet_NaN(), 1, "null"},
        {std::numeric_limits<double>::infinity(), 1, "null"},
        {-std::numeric_limits<double>::infinity(), 1, "null"},
    };
    for (const Row& row : rows) {
        // The streamed value names the failing row in the test output.
        EXPECT_EQ(JsonObject().number("x", row.value, row.places).line(),
                  std::string("{\"x\":") + row.written + "}\n")
            << row.value;
    }
}

} // namespace
} // namespace hc
