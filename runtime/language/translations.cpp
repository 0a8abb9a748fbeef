/*
 * Loads our compiled catalogue, chosen by chooseCatalogue, from the program's resources. Beside
 * it, it loads the toolkit's qtbase catalogue of the matching language from the toolkit's
 * installed translations. The constructor registers the object with useCatalogue only when ours
 * loaded. translated() then goes through find, which asks ours first and the toolkit's second.
 * installToolkitCatalogue later hands the toolkit's translator to the application once one exists,
 * and the destructor withdraws both.
 */
#include "runtime/language/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace hc {

namespace {

Q_LOGGING_CATEGORY(lcLanguage, "headset-check.language")

// Where the build puts the compiled catalogues among the program's resources, and their names.
constexpr auto kFolder = ":/i18n";
constexpr auto kPrefix = "headset-check_";
constexpr auto kSuffix = ".qm";

} // namespace

struct Translations::Impl {
    std::string catalogue;
    QTranslator ours;
    QTranslator toolkit;
    bool toolkitLoaded = false;
    bool toolkitInstalled = false;
};

Translations::Translations(const LocaleSettings& locale) : impl_(std::make_unique<Impl>()) {
    const std::vector<std::string> catalogues = available();
    const std::optional<std::string> chosen = chooseCatalogue(locale, catalogues);
    if (chosen) {
        // "zh_CN" becomes "headset-check_zh_CN", and load adds the folder and the ".qm" suffix.
        const QString file = QString::fromLatin1(kPrefix) + QString::fromStdString(*chosen);
        if (impl_->ours.load(file, QString::fromLatin1(kFolder), QString(),
                             QString::fromLatin1(kSuffix))) {
            impl_->catalogue = *chosen;
        } else {
            qCWarning(lcLanguage).noquote()
                << "the catalogue" << file << "does not load; the texts stay as written";
        }
    }
    // The toolkit's name follows the choice, not whether ours loaded, so a failed load of ours
    // still gets the matching toolkit catalogue.
    const QString toolkitFile =
        QStringLiteral("qtbase_") + QString::fromStdString(toolkitCatalogue(chosen));
    const QString toolkitFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without the toolkit's translations installed its few texts stay in English.
    impl_->toolkitLoaded = impl_->toolkit.load(toolkitFile, toolkitFolder);
    if (!impl_->toolkitLoaded) {
        qCInfo(lcLanguage).noquote()
            << "no toolkit catalogue" << toolkitFile << "in" << toolkitFolder;
    }
    // A failed load of ours leaves catalogue empty, and translated() then returns every text as
    // written, even with the toolkit's catalogue loaded.
    if (!impl_->catalogue.empty()) {
        useCatalogue(this);
    }
}

Translations::~Translations() {
    // Withdrawn first, so that translated() stops reading this object before its translators go.
    useCatalogue(nullptr);
    if (impl_->toolkitInstalled && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(&impl_->toolkit);
    }
}

std::vector<std::string> Translations::available() {
    std::vector<std::string> names;
    const QString prefix = QString::fromLatin1(kPrefix);
    const QString suffix = QString::fromLatin1(kSuffix);
    const QStringList files =
        QDir(QString::fromLatin1(kFolder)).entryList({prefix + QLatin1Char('*') + suffix});
    for (const QString& file : files) {
        // "headset-check_zh_CN.qm" gives "zh_CN": the prefix's length comes off the front and the
        // suffix's off the back.
        names.push_back(
            file.mid(prefix.size(), file.size() - prefix.size() - suffix.size()).toStdString());
    }
    return names;
}

const std::string& Translations::catalogue() const {
    return impl_->catalogue;
}

void Translations::installToolkitCatalogue() {
    // The flag keeps it from being installed twice. A failed install leaves the flag false, so a
    // later call tries again.
    if (impl_->toolkitLoaded && !impl_->toolkitInstalled) {
        impl_->toolkitInstalled = QCoreApplication::installTranslator(&impl_->toolkit);
    }
}

std::string Translations::find(const SourceText& source) const {
    QString found = impl_->ours.translate(source.context, source.text);
    if (found.isEmpty() && impl_->toolkitLoaded) {
        found = impl_->toolkit.translate(source.context, source.text);
    }
    return found.toStdString();
}

} // namespace hc
