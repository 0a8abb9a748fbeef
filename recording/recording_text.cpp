/*
 * Turns the recorder's byte position into the status bar's seconds text, and gives the temporary
 * folder and the recording's path in it. elapsedText divides by the byte rate, rounds half away
 * from zero to two decimals with roundTo, and prints the result with numberToText.
 */
#include "recording/recording_text.h"

#include "runtime/language/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hc {

double roundTo(double value, int places) {
    if (value == 0.0) {
        return value;
    }
    const double scale = std::pow(10.0, places);
    double whole = 0.0;
    // Example: 1.25 with places 1 scales to 12.5, whose fraction 0.5 lifts whole from 12 to 13,
    // giving 1.3.
    const double fraction = std::modf(std::fabs(value) * scale + 1e-12, &whole);
    if (fraction >= 0.5) {
        whole += 1.0;
    }
    return std::copysign(whole / scale, value);
}

std::string numberToText(double value) {
    if (value == 0.0) {
        return "0";
    }
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.13g", value);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::string tempFolderPath() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folder =
        fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/tmp";
    // folder is never empty here, since an empty TMPDIR falls back to /tmp, so back() always has a
    // character to read.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string recordingPath() {
    return tempFolderPath() + "abc.wav";
}

std::string elapsedText(std::int32_t positionBytes, std::int32_t bytesPerSecond) {
    const double seconds =
        bytesPerSecond > 0 ? static_cast<double>(positionBytes) / bytesPerSecond : 0.0;
    return withArgs(HC_TR("Recording", "已经录制时间(秒):%1"), {numberToText(roundTo(seconds, 2))});
}

} // namespace hc
