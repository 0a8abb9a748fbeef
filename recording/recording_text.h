#pragma once
// The numbers, texts and paths of the record-and-playback test. Plain C++: no toolkit, no sound
// server.
#include <cstdint>
#include <string>

namespace hc {

// Rounds half away from zero to `places` decimals. A tiny bias (1e-12) is added to the scaled
// magnitude first so that values such as 1.005 that are stored just below the half still round
// up. Zero comes back unchanged; a small negative value gives negative zero.
double roundTo(double value, int places);

// "%.13g": no trailing zeros, no exponent for the counts shown here; zero of either sign is "0".
std::string numberToText(double value);

// The user's temporary folder ($TMPDIR, else /tmp), always ending with '/'.
std::string tempFolderPath();

// Where every test writes its recording: abc.wav in the temporary folder.
std::string recordingPath();

// The status bar's count while recording: seconds captured, to two decimals. A position of -1
// (no capture open) reads 0. Without a known rate (bytesPerSecond <= 0) the count is 0.
std::string elapsedText(std::int32_t positionBytes, std::int32_t bytesPerSecond);

} // namespace hc
