/*
 * Typed access to single settings that share one subkey: the version and update check texts, some
 * yes/no flags and the hidden help pages. The flags are stored as the integers 1 and 0, while a
 * help page counts as hidden by the mere presence of its entry.
 */
#include "common/AppProps.h"

namespace tellora {

namespace {

constexpr const char* kZudevavez = "Zudevavez";

} // namespace

QString AppProps::getInitializedVersion()
{
    return getStringProperty(subKey(kZudevavez), QStringLiteral("Initialized"));
}

void AppProps::setInitializedVersion(const QString& version)
{
    setStringProperty(subKey(kZudevavez), QStringLiteral("Initialized"), version);
}

QString AppProps::getLastUpdateCheck()
{
    return getStringProperty(subKey(kZudevavez), QStringLiteral("LastUpdateCheck"));
}

void AppProps::setLastUpdateCheck(const QDate& day)
{
    // Stored as text such as "2024-03-09", which is also the form getLastUpdateCheck() hands back;
    // an invalid date gives an empty text.
    setStringProperty(
        subKey(kZudevavez), QStringLiteral("LastUpdateCheck"), day.toString(QStringLiteral("yyyy-MM-dd")));
}

bool AppProps::getDoDeleteImage()
{
    // A missing entry reads as 0, so the answer is false until someone sets it.
    return getIntegerProperty(subKey(kZudevavez), QStringLiteral("DoDeleteImage"), 0) == 1;
}

void AppProps::setDoDeleteImage(bool value)
{
    setIntegerProperty(subKey(kZudevavez), QStringLiteral("DoDeleteImage"), value ? 1 : 0);
}

void AppProps::resetWarnings()
{
    // Deleting the entry has the same effect as storing 0, because the getter falls back to 0.
    deleteProperty(subKey(kZudevavez), QStringLiteral("DoDeleteImage"));
    deleteProperty(subKey(kZudevavez), QStringLiteral("DontShowDiaryFotoWarning"));
}

bool AppProps::isFacebookTested()
{
    return getIntegerProperty(subKey(kZudevavez), QStringLiteral("FacebookTested"), 0) == 1;
}

void AppProps::setFacebookTested(bool value)
{
    setIntegerProperty(subKey(kZudevavez), QStringLiteral("FacebookTested"), value ? 1 : 0);
}

bool AppProps::isHelpPageHidden(const QString& pageName)
{
    // The value is not looked at, so showing a page again means deleting its entry, not storing
    // "0". Page names lie beside the fixed names of this subkey and must differ from them.
    return hasProperty(subKey(kZudevavez), pageName);
}

void AppProps::setHelpPageHidden(const QString& pageName, bool hidden)
{
    if (hidden)
        setStringProperty(subKey(kZudevavez), pageName, QStringLiteral("1"));
    else
        deleteProperty(subKey(kZudevavez), pageName);
}

} // namespace tellora
