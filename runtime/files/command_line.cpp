#include "runtime/files/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace hc {

namespace {

QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
        parser.addOption(QCommandLineOption(names, qstr(option.help), qstr(option.valueName)));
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
        result.error = parser.errorText().toStdString();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error =
            "Unexpected argument '" + parser.positionalArguments().first().toStdString() + "'.";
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
    std::string out;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += '\n';
            lineLength = 0;
        }
        if (lineLength == 0) {
            out += indent;
            lineLength = indent.size();
        } else {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        at = end;
    }
    return out;
}

std::string commandLineHelp(std::string_view program, std::string_view summary,
                            std::span<const CommandOption> options) {
    QCommandLineParser parser;
    addOptions(parser, options);
    parser.setApplicationDescription(qstr(wrappedText(summary, 79, "")));
    // Without an application object the parser does not know the program's name.
    QString text = parser.helpText();
    const qsizetype endOfUsage = text.indexOf(QLatin1Char('\n'));
    text.replace(0, endOfUsage, QStringLiteral("Usage: %1 [options]").arg(qstr(program)));
    return text.toStdString();
}

} // namespace hc
