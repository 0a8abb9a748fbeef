#include "runtime/files/settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace hc {

namespace {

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
    return file.status() == QSettings::NoError;
}

} // namespace hc
