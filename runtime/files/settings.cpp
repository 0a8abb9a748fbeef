#include "runtime/files/settings.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

namespace hc {

namespace {

// Failed reads and writes of the settings file; off unless a logging rule switches them on
// (QT_LOGGING_RULES="hc.*=true").
Q_LOGGING_CATEGORY(lcSettings, "hc.settings", QtCriticalMsg)

const char* statusText(QSettings::Status status) {
    return status == QSettings::AccessError ? "the file cannot be read or written"
                                            : "the file is not in the settings format";
}

QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

Settings::Settings(std::string_view fileName) {
    // The generic location is the configuration folder itself; the program's folder is named
    // here, so the path does not depend on an application object having been made.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    path_ = (folder + QStringLiteral("/headset-check/") + qstr(fileName)).toStdString();
}

std::string Settings::value(std::string_view key) const {
    const QSettings file(QString::fromStdString(path_), QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("reading \"%1\" from %2: %3")
                   .arg(qstr(key), file.fileName(), QString::fromUtf8(statusText(file.status())));
    }
    return file.value(qstr(key)).toString().toStdString();
}

bool Settings::setValue(std::string_view key, std::string_view value) {
    QSettings file(QString::fromStdString(path_), QSettings::IniFormat);
    if (value.empty()) {
        file.remove(qstr(key));
    } else {
        file.setValue(qstr(key), qstr(value));
    }
    file.sync();
    if (file.status() != QSettings::NoError) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("writing \"%1\" to %2: %3")
                   .arg(qstr(key), file.fileName(), QString::fromUtf8(statusText(file.status())));
        return false;
    }
    return true;
}

} // namespace hc
