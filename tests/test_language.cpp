// The language the program speaks: the rule from the locale's variables to a catalogue, the
// placing of values in a translated sentence, and what translated() gives with and without a
// catalogue.
#include "runtime/language/language.h"
#include "runtime/language/text.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using hc::LocaleSettings;

const std::vector<std::string> kShipped = {"en", "zh_CN"};

TEST(LocaleRule, ChoosesTheCatalogueFromTheFirstVariableSet) {
    const struct {
        const char* name;
        LocaleSettings locale;
        std::vector<std::string> available;
        const char* expected; // nullptr: none, the texts as written
    } rows[] = {
        // Nothing asked for, or the C locale: the program as it always spoke.
        {"nothing set", {}, kShipped, nullptr},
        {"C", {.lang = "C"}, kShipped, nullptr},
        {"POSIX", {.lang = "POSIX"}, kShipped, nullptr},
        {"C.UTF-8", {.lang = "C.UTF-8"}, kShipped, nullptr},
        // Chinese of any territory gets the Chinese catalogue: the only one there is.
        {"zh_CN", {.lang = "zh_CN.UTF-8"}, kShipped, "zh_CN"},
        {"zh_TW", {.lang = "zh_TW.UTF-8"}, kShipped, "zh_CN"},
        {"zh alone", {.lang = "zh"}, kShipped, "zh_CN"},
        // Any other language: English, its own catalogue once there is one.
        {"en_US", {.lang = "en_US.UTF-8"}, kShipped, "en"},
        {"en_GB with a modifier", {.lang = "en_GB.UTF-8@euro"}, kShipped, "en"},
        {"de_DE", {.lang = "de_DE.UTF-8"}, kShipped, "en"},
        {"de_AT with German there", {.lang = "de_AT.UTF-8"}, {"de", "en", "zh_CN"}, "de"},
        {"zh_TW with its own", {.lang = "zh_TW.UTF-8"}, {"en", "zh_CN", "zh_TW"}, "zh_TW"},
        // The order: LANGUAGE, LC_ALL, LC_MESSAGES, LANG; the first one set decides.
        {"LC_ALL over LANG", {.lcAll = "en_US.UTF-8", .lang = "zh_CN.UTF-8"}, kShipped, "en"},
        {"LC_ALL=C over LANG", {.lcAll = "C", .lang = "zh_CN.UTF-8"}, kShipped, nullptr},
        {"LC_MESSAGES over LANG",
         {.lcMessages = "zh_CN.UTF-8", .lang = "en_US.UTF-8"},
         kShipped,
         "zh_CN"},
        {"LANGUAGE over LC_ALL", {.language = "zh_CN", .lcAll = "de_DE.UTF-8"}, kShipped, "zh_CN"},
        // LANGUAGE is a list: its first entry with a catalogue wins, and with none English.
        {"LANGUAGE list, second entry ours",
         {.language = "fr:zh_CN:en", .lang = "de_DE.UTF-8"},
         kShipped,
         "zh_CN"},
        {"LANGUAGE list, none ours", {.language = "fr:de", .lang = "zh_CN.UTF-8"}, kShipped, "en"},
        {"LANGUAGE list with C skipped", {.language = "C:en_GB"}, kShipped, "en"},
        {"LANGUAGE of C alone leaves it to LANG",
         {.language = "C", .lang = "zh_CN.UTF-8"},
         kShipped,
         "zh_CN"},
        {"LANGUAGE empty entries", {.language = "::", .lang = "en_US.UTF-8"}, kShipped, "en"},
        // A program built without catalogues speaks as written whatever is asked.
        {"no catalogues", {.lang = "de_DE.UTF-8"}, {}, nullptr},
    };
    for (const auto& row : rows) {
        const std::optional<std::string> chosen = hc::chooseCatalogue(row.locale, row.available);
        EXPECT_EQ(chosen.value_or("(none)"), row.expected ? row.expected : "(none)") << row.name;
    }
}

TEST(LocaleRule, TheToolkitSpeaksTheWindowsLanguage) {
    EXPECT_EQ(hc::toolkitCatalogue(std::nullopt), "zh_CN") << "the window as written";
    EXPECT_EQ(hc::toolkitCatalogue("en"), "en");
    EXPECT_EQ(hc::toolkitCatalogue("zh_CN"), "zh_CN");
}

TEST(WithArgs, PutsValuesWhereTheMarkersAre) {
    const struct {
        const char* pattern;
        std::vector<std::string_view> args;
        const char* expected;
    } rows[] = {
        {"Level %1 dBFS %2", {"-12.5", "Good"}, "Level -12.5 dBFS Good"},
        // A language may put the values in another order.
        {"%2: %1", {"a", "b"}, "b: a"},
        // A value is never read again as a marker.
        {"%1 and %2", {"%2", "x"}, "%2 and x"},
        // A marker without a value, a lone % and a trailing % stay.
        {"%1 %3", {"a"}, "a %3"},
        {"clipped %1%", {"0.5"}, "clipped 0.5%"},
        {"100% %", {}, "100% %"},
        {"", {"a"}, ""},
    };
    for (const auto& row : rows) {
        std::string out;
        switch (row.args.size()) {
        case 0:
            out = hc::withArgs(row.pattern, {});
            break;
        case 1:
            out = hc::withArgs(row.pattern, {row.args[0]});
            break;
        default:
            out = hc::withArgs(row.pattern, {row.args[0], row.args[1]});
            break;
        }
        EXPECT_EQ(out, row.expected) << row.pattern;
    }
}

class TableCatalogue : public hc::Catalogue {
public:
    std::string find(const hc::SourceText& source) const override {
        const auto it = table.find({source.context, source.text});
        return it == table.end() ? std::string() : it->second;
    }
    std::map<std::pair<std::string, std::string>, std::string> table;
};

TEST(Translated, ReadsTheCatalogueInUseByContextAndText) {
    TableCatalogue catalogue;
    catalogue.table[{"MainWindow", "停止"}] = "Stop";
    EXPECT_EQ(hc::translated(HC_TR_NOOP("MainWindow", "停止")), "停止") << "no catalogue in use";
    hc::useCatalogue(&catalogue);
    EXPECT_EQ(hc::translated(HC_TR_NOOP("MainWindow", "停止")), "Stop");
    EXPECT_EQ(HC_TR("MainWindow", "停止"), "Stop");
    EXPECT_EQ(hc::translated(HC_TR_NOOP("Other", "停止")), "停止") << "another context";
    EXPECT_EQ(hc::translated(HC_TR_NOOP("MainWindow", "播放")), "播放") << "no translation";
    EXPECT_EQ(hc::translated("停止"), "停止") << "a bare literal is never translated";
    hc::useCatalogue(nullptr);
    EXPECT_EQ(hc::translated(HC_TR_NOOP("MainWindow", "停止")), "停止");
}

} // namespace
