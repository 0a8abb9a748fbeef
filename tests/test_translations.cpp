// The catalogues compiled into the program, loaded as the program loads them: the window's texts
// in English for every language but Chinese, the command line's in Chinese for Chinese, the
// parser's own texts from the toolkit's catalogue, and nothing changed without a language.
#include "app/command_options.h"
#include "monitor/level.h"
#include "runtime/files/command_line.h"
#include "runtime/language/translations.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using hc::LocaleSettings;
using hc::Translations;

TEST(Translations, TheProgramCarriesEnglishAndChinese) {
    std::vector<std::string> names = Translations::available();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"en", "zh_CN"}));
}

// One text of each kind, as each locale shows it.
TEST(Translations, EachLocaleSpeaksItsLanguage) {
    const struct {
        const char* name = nullptr;
        LocaleSettings locale;
        const char* catalogue = nullptr;
        const char* stopButton = nullptr; // a caption of the window definition
        const char* verdict = nullptr;    // a word of a pure library
        const char* listing = nullptr;    // a heading of the command line
        const char* mistake = nullptr;    // the toolkit parser's own message, for "--bogus"
    } rows[] = {
        {"no locale", {}, "", "停止", "正常", "Outputs:", "Unknown option 'bogus'."},
        {"C", {.lang = "C.UTF-8"}, "", "停止", "正常", "Outputs:", "Unknown option 'bogus'."},
        {"en_US",
         {.lang = "en_US.UTF-8"},
         "en",
         "Stop",
         "Good",
         "Outputs:",
         "Unknown option 'bogus'."},
        {"de_DE",
         {.lang = "de_DE.UTF-8"},
         "en",
         "Stop",
         "Good",
         "Outputs:",
         "Unknown option 'bogus'."},
        {"zh_CN",
         {.lang = "zh_CN.UTF-8"},
         "zh_CN",
         "停止",
         "正常",
         "输出设备：",
         "未知选项“bogus”。"},
        {"zh_TW",
         {.lang = "zh_TW.UTF-8"},
         "zh_CN",
         "停止",
         "正常",
         "输出设备：",
         "未知选项“bogus”。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Translations translations(row.locale);
        EXPECT_EQ(translations.catalogue(), row.catalogue);
        EXPECT_EQ(HC_TR("MainWindow", "停止"), row.stopButton);
        EXPECT_EQ(hc::verdictText(hc::Verdict::Ok), row.verdict);
        EXPECT_EQ(HC_TR("CommandLine", "Outputs:"), row.listing);
        const hc::CommandLine line =
            hc::parseCommandLine({"headset-check", "--bogus"}, hc::kCommandOptions);
        EXPECT_EQ(line.error, row.mistake);
    }
    EXPECT_EQ(HC_TR("MainWindow", "停止"), "停止") << "the catalogue goes with its owner";
}

TEST(Translations, HelpIsInTheCommandLinesLanguage) {
    const auto helpIn = [](const LocaleSettings& locale) {
        const Translations translations(locale);
        return hc::commandLineHelp(hc::kProgramName, hc::kProgramSummary, hc::kCommandOptions);
    };
    const std::string english = helpIn({});
    EXPECT_EQ(english.rfind("Usage: headset-check [options]\n", 0), 0u) << english;
    EXPECT_NE(english.find("\nOptions:\n"), std::string::npos) << english;
    EXPECT_EQ(helpIn({.lang = "en_US.UTF-8"}), english) << "English as written";
    const std::string chinese = helpIn({.lang = "zh_CN.UTF-8"});
    EXPECT_EQ(chinese.rfind("用法：headset-check [选项]\n", 0), 0u) << chinese;
    EXPECT_NE(chinese.find("\n选项：\n"), std::string::npos) << chinese;
    EXPECT_NE(chinese.find("显示选项后退出。"), std::string::npos) << chinese;
    // The summary, written without spaces, is still wrapped within 80 columns (two a character).
    std::size_t start = 0;
    while (start < chinese.size()) {
        const std::size_t end = std::min(chinese.find('\n', start), chinese.size());
        const std::string line = chinese.substr(start, end - start);
        if (line.rfind("  -", 0) != 0 && line.rfind("  --", 0) != 0) {
            std::size_t columns = 0;
            for (const char c : line) {
                const auto byte = static_cast<unsigned char>(c);
                columns += byte < 0x80 ? 1 : (byte >= 0xE0 ? 2 : 0);
            }
            EXPECT_LE(columns, 80u) << line;
        }
        start = end + 1;
    }
}

// The toolkit's texts in its stock dialogs follow the window's language: Chinese as the window is
// written, English with the English catalogue.
TEST(Translations, TheToolkitsCatalogueFollowsTheWindow) {
    int argc = 1;
    char name[] = "test_translations";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    const struct {
        LocaleSettings locale;
        const char* cancel = nullptr;
    } rows[] = {
        {{}, "取消"}, {{.lang = "zh_CN.UTF-8"}, "取消"}, {{.lang = "en_US.UTF-8"}, "Cancel"}};
    for (const auto& row : rows) {
        Translations translations(row.locale);
        translations.installToolkitCatalogue();
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), row.cancel)
            << row.locale.lang;
    }
}

} // namespace
