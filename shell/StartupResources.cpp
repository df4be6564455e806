/*
 * Sets up a user's registry values and file types on the first run, and refreshes the desktop
 * entries on each start. initializeResources drives it all: an empty initialized version in the
 * settings leads to the recording options, the associations and the conversion of the old encoding
 * texts, and the version is stored at the end. The audio flag and accessibility level are plain
 * process-wide variables without locking.
 */
#include "shell/StartupResources.h"

#include "common/AppProps.h"
#include "common/ERegistryException.h"
#include "common/RegistryKey.h"
#include "platform/registry/Registry.h"
#include "shell/FileAssoc.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartUp, "StartUpU")

namespace tellora {

namespace reg = platform::registry;

namespace {

// A process starts without the audio set-up; only a start that asks for it sets the flag.
bool gNeedsAudioSetup = false;
int gAccessibilityLevel = 0;

// Only whether a stored version is empty gets tested, so changing this text does not make the
// first-run steps run again for a user who has one.
constexpr char kInitializedVersion[] = "7.4.0";
constexpr int kFirstRunRecordingOptions = 7; // noise reduction, automatic gain, instant recording

struct Association {
    const char* extension;
    const char* kind; // InitialFileAssociation<kind>
    // True picks the archive file class instead of the recorder's and skips remembering the
    // earlier program.
    bool archive;
};
// The order the extensions are taken over in; .wav follows the WMA choice.
constexpr Association kAssociations[] = {
    { ".wma", "Wma", false },
    { ".mp3", "Mp3", false },
    { ".zav", "Zav", true },
    { ".wav", "Wma", false },
};

void associate(const Association& a)
{
    const QString ext = QString::fromLatin1(a.extension);
    FileAssoc assoc(ext, QString::fromLatin1(a.archive ? "Tellora.Archive" : "Tellora.Recorder"), 1);
    assoc.setApplicationName(QStringLiteral("Tellora"));
    // The program that had the type before stays at hand for the user.
    if (!a.archive)
        AppProps::setAlternateFileAssociation(ext, assoc.getFileAssociation());
    // Has to follow the lookup above: once the type is taken over, the program that had it before
    // could no longer be read.
    assoc.associateFile();
}

void associateFiles()
{
    // The installation's choices are read, never opened for writing: nobody but the
    // administrator may write the machine-wide values.
    bool any = false;
    bool set[std::size(kAssociations)];
    // The assignment runs for each entry before its result is merged into any, so the whole of set
    // is filled. .wma and .wav share the kind "Wma" and so get the same answer.
    for (std::size_t i = 0; i < std::size(kAssociations); ++i)
        any |= set[i] = AppProps::getInitialFileAssociation(QString::fromLatin1(kAssociations[i].kind));
    if (!any)
        return;
    for (std::size_t i = 0; i < std::size(kAssociations); ++i) {
        if (!set[i])
            continue;
        // The try sits inside the loop, so a failure at .mp3 still lets .zav and .wav have their
        // turn.
        try {
            associate(kAssociations[i]);
        } catch (const ERegistryException& e) {
            qCCritical(lcStartUp).noquote() << QStringLiteral("Failed ")
                    + QString::fromLatin1(kAssociations[i].extension) + u' ' + e.message();
        }
    }
}

} // namespace

bool StartupResources::needsAudioSetup()
{
    return gNeedsAudioSetup;
}
void StartupResources::setNeedsAudioSetup(bool value)
{
    gNeedsAudioSetup = value;
}
int StartupResources::accessibilityLevel()
{
    return gAccessibilityLevel;
}

void StartupResources::initializeResources()
{
    // Overwrites an earlier setNeedsAudioSetup(true), so a start that wants the audio set-up must
    // ask for it after this call.
    gNeedsAudioSetup = false;
    gAccessibilityLevel = AppProps::getAccessibilityLevel();
    try {
        FileAssoc::installDesktopIntegration();
    } catch (const ERegistryException& e) {
        qCWarning(lcStartUp).noquote() << QStringLiteral("Desktop entries not written: ") + e.message();
    }
    if (!AppProps::getInitializedVersion().isEmpty())
        return;
    qCInfo(lcStartUp) << "Need to initialize ZAV";
    AppProps::setRecordingOptions(kFirstRunRecordingOptions);
    associateFiles();
    migratePreferredEncoding();
    // Stored last, so a first run that breaks off earlier is done again at the next start.
    AppProps::setInitializedVersion(QString::fromLatin1(kInitializedVersion));
}

void StartupResources::migratePreferredEncoding()
{
    const std::string key = AppProps::subKey(QStringLiteral("PreferredEncoding")).toStdString();
    // Case is ignored: ".MP3" gives 1, while ".wma" or any other text gives 0. The value must hold
    // a string, or std::get throws; the callers below check that first.
    const auto format = [](const reg::Value& v) {
        return QString::fromStdString(std::get<std::string>(v))
                    .compare(QStringLiteral(".mp3"), Qt::CaseInsensitive)
                == 0
            ? 1 // tafMp3
            : 0; // tafWma
    };
    // Registry errors are swallowed here, so a failed conversion does not keep the first run from
    // storing its version.
    try {
        const auto def = reg::Registry::getValue(reg::Hive::CurrentUser, key, "default");
        // A missing value or one that is already a number ends the conversion, which makes a
        // second call harmless to converted settings.
        if (!def || !std::holds_alternative<std::string>(*def))
            return;
        reg::Registry::setValue(reg::Hive::CurrentUser, key, "default", std::int32_t(format(*def)));
        const auto foto = reg::Registry::getValue(reg::Hive::CurrentUser, key, "foto");
        // A "foto" of another type is kept and "email" stays too; a missing "foto" passes on and
        // is written as 0.
        if (foto && !std::holds_alternative<std::string>(*foto))
            return;
        reg::Registry::setValue(reg::Hive::CurrentUser, key, "foto", std::int32_t(foto ? format(*foto) : 0));
        reg::Registry::deleteValue(reg::Hive::CurrentUser, key, "email");
    } catch (const std::exception&) {
    }
}

} // namespace tellora
