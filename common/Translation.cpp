#include "common/Translation.h"

#include "common/ProgramFolders.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <mutex>

namespace tellora {

namespace {

std::mutex gLanguageMutex;
QString gLanguage;

QString systemLanguage()
{
    const QString name = QLocale::system().name();
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return QStringLiteral("en_US");
    return name;
}

// The catalogue in use, installed in the application object; none for English.
std::unique_ptr<QTranslator> gCatalogue;
QString gCatalogueLanguage;

// Installs locale/tellora_<ll>.qm of the install folder for the language (its first two letters),
// in place of the one before; a language without a catalogue leaves the English texts. Needs the
// application object, which keeps the translators.
void loadCatalogue(const QString& localeCode)
{
    if (!QCoreApplication::instance())
        return;
    const QString ll = localeCode.left(2).toLower();
    if (ll == gCatalogueLanguage)
        return;
    if (gCatalogue) {
        QCoreApplication::removeTranslator(gCatalogue.get());
        gCatalogue.reset();
    }
    gCatalogueLanguage = ll;
    auto catalogue = std::make_unique<QTranslator>();
    const IDirectoryInfoPtr folder = dataDirectory(QStringLiteral("locale"));
    if (folder && catalogue->load(QStringLiteral("tellora_") + ll, folder->FullName())) {
        QCoreApplication::installTranslator(catalogue.get());
        gCatalogue = std::move(catalogue);
    }
}

} // namespace

QString translate(const char* englishText)
{
    // Works without an application object as well: then the English text comes back unchanged.
    return QCoreApplication::translate("Tellora", englishText);
}

QString currentLanguage()
{
    std::lock_guard lock(gLanguageMutex);
    if (gLanguage.isEmpty())
        gLanguage = systemLanguage();
    return gLanguage;
}

void setLanguage(const QString& localeCode)
{
    if (localeCode.isEmpty())
        return;
    std::lock_guard lock(gLanguageMutex);
    gLanguage = localeCode;
    loadCatalogue(localeCode);
}

} // namespace tellora
