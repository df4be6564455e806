/*
 * Keeps two small tables in the settings: the preferred audio format for each purpose, and the
 * ProgID that owned a file extension earlier. Both go through the generic accessors, with the
 * purpose or the extension as the value's name. Formats are stored as integers and checked for
 * range when read, so callers get a usable format even from a missing or odd entry.
 */
#include "common/AppProps.h"

#include "common/SettingsValues.h"

#include "common/SharedCodeVariant.h"

namespace tellora {

using namespace settings;

namespace {

constexpr const char* kPreferredEncoding = "PreferredEncoding";
constexpr const char* kAlternateFileAssociations = "AlternateFileAssociations";

// Our own ProgID: remembering it as the "previous owner" would make the program its own fallback.
constexpr const char* kOwnProgId = "Tellora.Recorder.1";

} // namespace

// --- PreferredEncoding --------------------------------------------------------------------------

TAudioFormat AppProps::getPreferredAudioFormat(const QString& modulename)
{
    // Nothing is written when the default is used, so a missing entry keeps following the
    // variant's default.
    const auto value = intValue(subKey(kPreferredEncoding), modulename);
    // The office add-in records WMA unless told otherwise; the main program MP3.
    if (!value || *value < tafWma || *value > tafAdpcm)
        return isAddInVariant() ? tafWma : tafMp3;
    return static_cast<TAudioFormat>(*value);
}

void AppProps::setPreferredAudioFormat(const QString& modulename, TAudioFormat format)
{
    setIntegerProperty(subKey(kPreferredEncoding), modulename, format);
}

void AppProps::removeAudioFormat(TAudioFormat format)
{
    if (format != tafMp3)
        return;
    // Asking the getter, not the stored value, also catches purposes with no entry: in the main
    // program they count as MP3, and get WMA stored explicitly.
    for (const char* purpose : { "email", "foto", "default" }) {
        if (getPreferredAudioFormat(QString::fromLatin1(purpose)) == tafMp3)
            setPreferredAudioFormat(QString::fromLatin1(purpose), tafWma);
    }
}

// --- AlternateFileAssociations ------------------------------------------------------------------

void AppProps::setAlternateFileAssociation(const QString& extension, const QString& progId)
{
    // An owner remembered earlier stays as it is.
    if (progId == QLatin1String(kOwnProgId))
        return;
    setStringProperty(subKey(kAlternateFileAssociations), extension, progId);
}

QString AppProps::getAlternateFileAssociation(const QString& extension)
{
    return getStringProperty(subKey(kAlternateFileAssociations), extension);
}

} // namespace tellora
