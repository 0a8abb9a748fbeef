#include "runtime/files/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>

namespace hc {

namespace {

QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qtr(const SourceText& text) {
    return qstr(translated(text));
}

// A text of the toolkit's parser, from the toolkit's catalogue: the parser runs before there is
// an application to translate its texts, so they come out in English and are translated here.
QString parserText(const char* english) {
    return qtr(SourceText{"QCommandLineParser", english});
}

// The parser's message in the program's language: matched against the parser's English patterns,
// whose one argument (an option's name) is carried over. A message matching none stays as it is.
QString parserError(const QString& english) {
    static constexpr const char* kPatterns[] = {"Unknown option '%1'.", "Unknown options: %1.",
                                                "Missing value after '%1'.",
                                                "Unexpected value after '%1'."};
    for (const char* pattern : kPatterns) {
        const QString text = QString::fromLatin1(pattern);
        const qsizetype at = text.indexOf(QStringLiteral("%1"));
        const QString before = text.left(at);
        const QString after = text.mid(at + 2);
        if (english.size() >= before.size() + after.size() && english.startsWith(before) &&
            english.endsWith(after)) {
            const QString argument =
                english.mid(before.size(), english.size() - before.size() - after.size());
            return parserText(pattern).arg(argument);
        }
    }
    return english;
}

// The options every Qt GUI program takes, consumed by the toolkit when the application starts.
// Listed so that they are not refused here; never shown in the help.
constexpr std::string_view kToolkitOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "name",          "title",
    "style",           "stylesheet"};
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount"};

void addOptions(QCommandLineParser& parser, std::span<const CommandOption> options) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const CommandOption& option : options) {
        QStringList names;
        if (!option.shortName.empty()) {
            names << qstr(option.shortName);
        }
        names << qstr(option.longName);
        parser.addOption(QCommandLineOption(names, qtr(option.help), qstr(option.valueName)));
    }
}

void addToolkitOptions(QCommandLineParser& parser) {
    const auto hidden = [](QCommandLineOption option) {
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        return option;
    };
    for (const std::string_view name : kToolkitOptionsWithValue) {
        parser.addOption(
            hidden(QCommandLineOption(qstr(name), QString(), QStringLiteral("value"))));
    }
    for (const std::string_view name : kToolkitFlags) {
        parser.addOption(hidden(QCommandLineOption(qstr(name))));
    }
}

// Columns a character takes in a terminal: two for the wide scripts (CJK and their punctuation).
qsizetype columnsOf(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                   (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                   (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                   (u >= 0xFFE0 && u <= 0xFFE6)
               ? 2
               : 1;
}

// Plain word wrapping to `width` columns; the parser wraps the options' texts itself but not the
// description. A word wider than a line (a sentence of a language written without spaces) is
// broken between characters.
QString wrapped(std::string_view text, qsizetype width) {
    QString out;
    qsizetype lineColumns = 0;
    for (const QString& word : qstr(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        qsizetype wordColumns = 0;
        for (const QChar c : word) {
            wordColumns += columnsOf(c);
        }
        if (lineColumns > 0 && lineColumns + 1 + wordColumns > width) {
            out += QLatin1Char('\n');
            lineColumns = 0;
        } else if (lineColumns > 0) {
            out += QLatin1Char(' ');
            ++lineColumns;
        }
        for (const QChar c : word) {
            if (lineColumns + columnsOf(c) > width) {
                out += QLatin1Char('\n');
                lineColumns = 0;
            }
            out += c;
            lineColumns += columnsOf(c);
        }
    }
    return out;
}

qsizetype columnsOf(const QString& text) {
    qsizetype columns = 0;
    for (const QChar c : text) {
        columns += columnsOf(c);
    }
    return columns;
}

// The parser wraps the options' texts by characters (to 80), which for a wide script makes lines
// of up to twice the width. Every line wider than `width` columns is broken again, each piece after
// the first indented as far as the options' texts begin, so English, whose lines already fit, is
// left exactly as the parser made it.
QString fittedToColumns(const QString& help, qsizetype width) {
    // Where the first option's text begins: after "  -h, --help" and the padding.
    qsizetype indent = 0;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("  -"))) {
            const qsizetype gap = line.indexOf(QStringLiteral("  "), 2);
            qsizetype at = gap;
            while (at >= 0 && at < line.size() && line.at(at) == QLatin1Char(' ')) {
                ++at;
            }
            indent = gap < 0 ? 0 : at;
            break;
        }
    }
    if (indent <= 0 || indent >= width / 2) {
        return help;
    }
    QStringList out;
    for (QString line : help.split(QLatin1Char('\n'))) {
        while (columnsOf(line) > width) {
            qsizetype columns = 0;
            qsizetype cut = 0;
            // The last place a line may break: at a space, or beside a wide character; never
            // inside a word of a script written with spaces.
            qsizetype lastBreak = -1;
            while (cut < line.size() && columns + columnsOf(line.at(cut)) <= width) {
                columns += columnsOf(line.at(cut));
                if (cut > indent &&
                    (line.at(cut) == QLatin1Char(' ') || columnsOf(line.at(cut)) == 2 ||
                     columnsOf(line.at(cut - 1)) == 2)) {
                    lastBreak = cut;
                }
                ++cut;
            }
            if (cut < line.size() && lastBreak > indent) {
                cut = lastBreak;
            }
            out << line.left(cut);
            line = QString(indent, QLatin1Char(' ')) + line.mid(cut).trimmed();
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             std::span<const CommandOption> options) {
    QCommandLineParser parser;
    addOptions(parser, options);
    addToolkitOptions(parser);
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()));
    }
    if (list.isEmpty()) {
        list << QString();
    }
    CommandLine result;
    if (!parser.parse(list)) {
        result.error = parserError(parser.errorText()).toStdString();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = withArgs(HC_TR("CommandLine", "Unexpected argument '%1'."),
                                {parser.positionalArguments().first().toStdString()});
        return result;
    }
    for (const CommandOption& option : options) {
        const QString name = qstr(option.longName);
        if (parser.isSet(name)) {
            result.given[std::string(option.longName)] =
                option.valueName.empty() ? std::string() : parser.value(name).toStdString();
        }
    }
    return result;
}

std::string wrappedText(std::string_view text, std::size_t width, std::string_view indent) {
    const auto indentColumns = static_cast<qsizetype>(indent.size());
    const QString lines =
        wrapped(text, std::max<qsizetype>(static_cast<qsizetype>(width) - indentColumns, 1));
    if (lines.isEmpty()) {
        return {};
    }
    std::string out;
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (!out.empty()) {
            out += '\n';
        }
        out += indent;
        out += line.toStdString();
    }
    return out;
}

std::string commandLineHelp(std::string_view program, const SourceText& summary,
                            std::span<const CommandOption> options) {
    QCommandLineParser parser;
    addOptions(parser, options);
    parser.setApplicationDescription(qstr(wrappedText(translated(summary), 79, "")));
    // Without an application object the parser does not know the program's name, nor the
    // language of its own words.
    QString text = parser.helpText();
    const qsizetype endOfUsage = text.indexOf(QLatin1Char('\n'));
    text.replace(
        0, endOfUsage,
        parserText("Usage: %1").arg(qstr(program) + QLatin1Char(' ') + parserText("[options]")));
    text.replace(QStringLiteral("\nOptions:\n"),
                 QLatin1Char('\n') + parserText("Options:") + QLatin1Char('\n'));
    return fittedToColumns(text, 80).toStdString();
}

} // namespace hc
