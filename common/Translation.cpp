#include "common/Translation.h"

#include <QCoreApplication>
#include <QLocale>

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
}

} // namespace tellora
