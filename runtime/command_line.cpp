/*
 * Reads argv against a table of option specs with Qt's command-line parser, and collects the
 * options that were set and the positional arguments. A parse error leaves only the error text.
 * ParsedCommandLine answers lookups by name, and commandLineMentions scans argv for one long
 * option without parsing anything.
 */
#include "runtime/command_line.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>

namespace hc {

namespace {

QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool ParsedCommandLine::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [name](const auto& option) { return option.first == name; });
}

std::optional<std::string> ParsedCommandLine::value(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->first == name) {
            return it->second;
        }
    }
    return std::nullopt;
}

ParsedCommandLine parseCommandLine(int argc, char** argv, std::span<const OptionSpec> options) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // argv[0] is kept because QCommandLineParser::parse treats the first entry as the program
        // name.
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    QCommandLineParser parser;
    // Long options with two dashes only, so "-json" is not read as the switches j, s, o, n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec& spec : options) {
        QCommandLineOption option(qstr(spec.name), qstr(spec.description));
        if (!spec.valueName.empty()) {
            option.setValueName(qstr(spec.valueName));
        }
        parser.addOption(option);
    }
    ParsedCommandLine parsed;
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText().toStdString();
        return parsed;
    }
    for (const OptionSpec& spec : options) {
        const QString name = qstr(spec.name);
        // Options come out in table order, not in the order the command line gave them.
        if (!parser.isSet(name)) {
            continue;
        }
        // A switch records an empty value. For a valued option given more than once, Qt's value()
        // returns the last one.
        const QString value = spec.valueName.empty() ? QString() : parser.value(name);
        parsed.options.emplace_back(std::string(spec.name), value.toStdString());
    }
    for (const QString& argument : parser.positionalArguments()) {
        parsed.positional.push_back(argument.toStdString());
    }
    return parsed;
}

bool commandLineMentions(int argc, char** argv, std::string_view name) {
    const std::string wanted = "--" + std::string(name);
    // Starts at 1 to skip the program name. Only an exact "--name" counts, so "--name=x" does not.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            return false;
        }
        if (argument == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace hc
