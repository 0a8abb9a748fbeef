/*
 * Turns the locale's environment variables into the name of one of the program's translation
 * catalogues. askedFor finds the entries of the variable that decides: the LANGUAGE list first,
 * else the first set of LC_ALL, LC_MESSAGES and LANG. Each entry loses its codeset and modifier,
 * and C and POSIX are left out. chooseCatalogue tries those entries in order through catalogueFor
 * and, when some were asked for but none matched, takes the English one. toolkitCatalogue maps
 * that choice to the toolkit's own catalogue name.
 */
#include "runtime/language/language.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace hc {

namespace {

// An unset variable reads as empty, the same as one set to the empty string, so neither asks for a
// language.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "zh_TW.UTF-8@radical" -> "zh_TW"; the codeset and the modifier do not change the language.
std::string_view withoutCodeset(std::string_view entry) {
    // With neither '.' nor '@' in the entry, find_first_of gives npos and the whole entry is kept.
    return entry.substr(0, entry.find_first_of(".@"));
}

bool speaksAsWritten(std::string_view entry) {
    return entry.empty() || entry == "C" || entry == "POSIX";
}

std::string_view languageOf(std::string_view locale) {
    // Up to the first underscore: "zh_TW" gives "zh", while "en" stays "en".
    return locale.substr(0, locale.find('_'));
}

// The catalogue for one locale entry, if there is one.
std::optional<std::string> catalogueFor(std::string_view entry,
                                        std::span<const std::string> available) {
    const std::string_view language = languageOf(entry);
    // The exact entry first, then its bare language: "zh_TW" finds "zh_TW", else "zh".
    for (const std::string_view wanted : {entry, language}) {
        const auto exact = std::find(available.begin(), available.end(), wanted);
        if (exact != available.end()) {
            return *exact;
        }
    }
    // Else the first catalogue of the same language in the order of `available`: "zh_TW" with only
    // "zh_CN" and "en" available gets "zh_CN".
    const auto sameLanguage =
        std::find_if(available.begin(), available.end(),
                     [&](const std::string& c) { return languageOf(c) == language; });
    if (sameLanguage != available.end()) {
        return *sameLanguage;
    }
    return std::nullopt;
}

// The entries of the first variable that asks for a language, in order of preference; empty when
// none does.
std::vector<std::string_view> askedFor(const LocaleSettings& locale) {
    std::vector<std::string_view> entries;
    std::string_view list = locale.language;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = withoutCodeset(list.substr(0, colon));
        // C and POSIX say nothing about a language in a list of languages.
        if (!speaksAsWritten(entry)) {
            entries.push_back(entry);
        }
        // The last entry has no colon after it, and an empty rest ends the loop. "fr::de" gives an
        // empty middle entry, which speaksAsWritten drops.
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (!entries.empty()) {
        return entries;
    }
    // The first of these that is set decides alone, even as C or POSIX: LC_ALL=C with LANG=de_DE
    // gives no entries, and so the texts as written.
    for (const std::string* value : {&locale.lcAll, &locale.lcMessages, &locale.lang}) {
        if (!value->empty()) {
            const std::string_view entry = withoutCodeset(*value);
            if (!speaksAsWritten(entry)) {
                entries.push_back(entry);
            }
            return entries;
        }
    }
    return entries;
}

} // namespace

LocaleSettings localeFromEnvironment() {
    return {variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")};
}

std::optional<std::string> chooseCatalogue(const LocaleSettings& locale,
                                           std::span<const std::string> available) {
    const std::vector<std::string_view> entries = askedFor(locale);
    if (entries.empty()) {
        return std::nullopt;
    }
    for (const std::string_view entry : entries) {
        if (std::optional<std::string> catalogue = catalogueFor(entry, available)) {
            return catalogue;
        }
    }
    // Entries were asked for but none has a catalogue: English, or none when "en" is not among
    // `available` either.
    return catalogueFor(kFallbackCatalogue, available);
}

std::string toolkitCatalogue(const std::optional<std::string>& catalogue) {
    // Without a catalogue of ours the texts stay as written, and the window's are Chinese, so the
    // toolkit gets its Chinese one.
    return catalogue.value_or("zh_CN");
}

} // namespace hc
