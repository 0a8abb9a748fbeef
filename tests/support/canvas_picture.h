#pragma once
// The pictures the channel canvas (画板3) can hold: one for each step of the channel test, the idle
// one, and anything else.
namespace hc::test {

enum class CanvasPicture { Left, Right, Both, Idle, Other };

inline const char* nameOf(CanvasPicture picture) {
    switch (picture) {
    case CanvasPicture::Left:
        return "left";
    case CanvasPicture::Right:
        return "right";
    case CanvasPicture::Both:
        return "both";
    case CanvasPicture::Idle:
        return "idle";
    case CanvasPicture::Other:
        break;
    }
    return "other";
}

} // namespace hc::test
