/*
 * Chooses the program's language and converts between language names, locale codes and two-letter
 * prefixes. The stored choice wins over the translation layer's current language.
 */
#include "common/AppProps.h"

#include "common/Translation.h"

namespace tellora {

namespace {

QString root()
{
    return AppProps::rootKey();
}

} // namespace

QString AppProps::getPreferredLanguage()
{
    const QString stored = getStringProperty(root(), QStringLiteral("Language"));
    return stored.isEmpty() ? currentLanguage() : stored;
}

bool AppProps::setPreferredLanguage(const QString& lang)
{
    // The comparison includes the fallback: picking the language already in use by default stores
    // nothing.
    if (lang == getPreferredLanguage())
        return false;
    setStringProperty(root(), QStringLiteral("Language"), lang);
    setLanguage(lang);
    return true;
}

QString AppProps::getShortLanguageAbbrev()
{
    // For example "de_DE" gives "de", and "pt_BR" falls through to "en".
    const QString prefix = currentLanguage().left(2).toLower();
    if (prefix == u"de" || prefix == u"es" || prefix == u"fr")
        return prefix;
    return QStringLiteral("en");
}

QStringList AppProps::getSupportedLanguages()
{
    // English must stay at index 1, the fallback of getCurrentLanguageIndex.
    return { QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Español"),
        QStringLiteral("Français") };
}

QString AppProps::languageNameToAbbrev(const QString& name)
{
    if (name == u"Deutsch")
        return QStringLiteral("de_DE");
    if (name == u"Español")
        return QStringLiteral("es_ES");
    if (name == u"Français")
        return QStringLiteral("fr_FR");
    return QStringLiteral("en_US");
}

int AppProps::getCurrentLanguageIndex(const QStringList& sl)
{
    const QString preferred = getPreferredLanguage();
    for (qsizetype i = 0; i < sl.size(); ++i) {
        // Unknown names map to "en_US" too, so one placed before "English" would match first when
        // English is preferred.
        if (languageNameToAbbrev(sl.at(i)) == preferred)
            return static_cast<int>(i);
    }
    return 1;
}

} // namespace tellora
