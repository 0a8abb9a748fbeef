#pragma once
// Which language the program speaks: the rule from the locale's variables to a catalogue of
// translations. Pure, so the rule is tested as a table with no toolkit behind it.
//
// The texts in the code are the program's own: the window's in Chinese, the command line's in
// English. With no language asked for (no variable set, or the C or POSIX locale) the program
// speaks as written. Otherwise the language comes from LANGUAGE (a colon-separated list, the
// first entry with a catalogue wins), LC_ALL, LC_MESSAGES and LANG, the first one set deciding;
// a language with a catalogue gets it, any other gets English. A new language is a new catalogue
// file: nothing here names one but the English fallback.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hc {

// The locale's variables as the environment gives them; empty for one not set.
struct LocaleSettings {
    std::string language; // LANGUAGE
    std::string lcAll;    // LC_ALL
    std::string lcMessages;
    std::string lang;
};

LocaleSettings localeFromEnvironment();

// The catalogue that every language without one of its own falls back to.
inline constexpr std::string_view kFallbackCatalogue = "en";

// The catalogue to use among `available` (names as locales spell them: "en", "zh_CN"), or none
// for the texts as written. A locale entry ("zh_TW.UTF-8@modifier") matches a catalogue of its
// language and territory, else one of its language alone ("zh"), else any of its language
// ("zh_CN").
std::optional<std::string> chooseCatalogue(const LocaleSettings& locale,
                                           std::span<const std::string> available);

// The toolkit's own catalogue to load beside ours, for its stock texts: the same language, or,
// with none of ours, Chinese like the window's texts.
std::string toolkitCatalogue(const std::optional<std::string>& catalogue);

} // namespace hc
