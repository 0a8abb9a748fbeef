/*
 * Only exactly "en" gets the English clips; any other language, empty included, gets the Chinese
 * ones.
 */
#include "assets/assets.h"

namespace hc::assets {

VoiceClips voiceClips(std::string_view language) {
    if (language == "en") {
        return {leftSoundEnglish, rightSoundEnglish, bothSoundEnglish};
    }
    return {leftSound, rightSound, bothSound};
}

} // namespace hc::assets
