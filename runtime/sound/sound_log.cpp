/*
 * Builds the sound layer's log lines. line() joins an operation with an optional quoted device
 * name; both warnSound overloads add an error text, one reading it from a context's last error,
 * and noteSound logs the bare line at info level. Every line goes to lcSound, whose threshold is
 * critical, so nothing is printed unless a logging rule enables the category.
 */
#include "runtime/sound/sound_log.h"

#include <QLoggingCategory>
#include <QString>
#include <pulse/context.h>
#include <pulse/error.h>

namespace hc {

namespace {

// Warnings and below are off unless a logging rule switches the category on.
Q_LOGGING_CATEGORY(lcSound, "hc.sound", QtCriticalMsg)

QString line(std::string_view operation, std::string_view device) {
    // The lengths are passed explicitly because a string_view need not end in a null character.
    QString text = QString::fromUtf8(operation.data(), static_cast<qsizetype>(operation.size()));
    if (!device.empty()) {
        text += QStringLiteral(" (device \"") +
                QString::fromUtf8(device.data(), static_cast<qsizetype>(device.size())) +
                QStringLiteral("\")");
    }
    return text;
}

} // namespace

void warnSound(std::string_view operation, std::string_view device, std::string_view error) {
    qCWarning(lcSound).noquote() << line(operation, device) + QStringLiteral(": ") +
                                        QString::fromUtf8(error.data(),
                                                          static_cast<qsizetype>(error.size()));
}

void warnSound(std::string_view operation, std::string_view device, pa_context* context) {
    // A null context, or a null text from pa_strerror, both fall back to "no connection".
    const char* error = context != nullptr ? pa_strerror(pa_context_errno(context)) : nullptr;
    warnSound(operation, device, error != nullptr ? error : "no connection");
}

void noteSound(std::string_view what, std::string_view device) {
    qCInfo(lcSound).noquote() << line(what, device);
}

} // namespace hc
