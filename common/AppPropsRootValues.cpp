/*
 * Gives typed access to the values directly under the root key: author, recording, sound, skin,
 * web mail and accessibility settings, together with a machine-wide flag and the program version.
 * Most pairs pass a string or integer straight through the generic accessors with a default and no
 * range check. The audio boost is scaled and limited in both directions, and some switches are
 * encoded as text or as the mere presence of a value, so each getter depends on how its setter
 * writes.
 */
#include "common/AppProps.h"

#include "common/SettingsValues.h"

#include "common/RegistryKey.h"
#include "common/SystemUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tellora {

using namespace settings;

namespace {

// Local to this file through the unnamed namespace, so it does not clash with the function of the
// same name in the languages file.
QString root()
{
    return AppProps::rootKey();
}

} // namespace

// --- Root values --------------------------------------------------------------------------------

QString AppProps::getDefaultAuthor()
{
    return getStringProperty(root(), QStringLiteral("DefaultAuthor"));
}

void AppProps::setDefaultAuthor(const QString& value)
{
    setStringProperty(root(), QStringLiteral("DefaultAuthor"), value);
}

int AppProps::getRecordingMode()
{
    // The stored number is returned as it is; callers must cope with values outside the known
    // modes.
    return getIntegerProperty(root(), QStringLiteral("RecordingMode"), 0);
}

void AppProps::setRecordingMode(int value)
{
    setIntegerProperty(root(), QStringLiteral("RecordingMode"), value);
}

int AppProps::getRecordingOptions()
{
    return getIntegerProperty(root(), QStringLiteral("RecordingOptions"), 1);
}

void AppProps::setRecordingOptions(int value)
{
    setIntegerProperty(root(), QStringLiteral("RecordingOptions"), value);
}

double AppProps::getAudioBoost()
{
    const double boost = getIntegerProperty(root(), QStringLiteral("AudioBoost"), 100) / 100.0;
    // A stored 150 gives 1.5, while a stored 50 would give 0.5 and is raised to 1.0.
    return std::max(boost, 1.0);
}

void AppProps::setAudioBoost(double value)
{
    // nearbyint rounds in the default mode, to nearest with halves to even (1.125 -> 112).
    const double hundredths = std::nearbyint(value * 100.0);
    int stored = 100;
    // The upper limit is tested before the cast, because converting a double that does not fit
    // into int is undefined. A value of 1.5 stores 150, 0.4 gives 40 and leaves the preset 100,
    // and a huge value stores the largest int.
    if (hundredths >= static_cast<double>(std::numeric_limits<int>::max()))
        stored = std::numeric_limits<int>::max();
    else if (hundredths > 100.0) // also false for NaN
        stored = static_cast<int>(hundredths);
    setIntegerProperty(root(), QStringLiteral("AudioBoost"), stored);
}

bool AppProps::getAutoAttachSkin()
{
    const auto value = rawValue(reg::Hive::CurrentUser, root(), QStringLiteral("AttachDefaultSkin"));
    // Only the string "0" switches this off; a missing value, or an integer 0, counts as on.
    return !(value && std::holds_alternative<std::string>(*value) && std::get<std::string>(*value) == "0");
}

void AppProps::setAutoAttachSkin(bool value)
{
    // Written as text, since the getter compares with the string "0" and would take an integer for
    // on.
    setStringProperty(
        root(), QStringLiteral("AttachDefaultSkin"), value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString AppProps::getDefaultSkin()
{
    return getStringProperty(root(), QStringLiteral("DefaultSkin"));
}

void AppProps::setDefaultSkin(const QUuid& skinId)
{
    setStringProperty(root(), QStringLiteral("DefaultSkin"), skinId.toString(QUuid::WithBraces).toUpper());
}

bool AppProps::useWebmail()
{
    // The content is not looked at, so even a stored "false" would count as on.
    return hasProperty(root(), QStringLiteral("Webmail"));
}

void AppProps::setUseWebmail(bool value)
{
    // Switching off has to delete the value, because useWebmail tests only whether it exists.
    if (value)
        setStringProperty(root(), QStringLiteral("Webmail"), QStringLiteral("true"));
    else
        deleteProperty(root(), QStringLiteral("Webmail"));
}

int AppProps::getAccessibilityLevel()
{
    return getIntegerProperty(root(), QStringLiteral("AccessibilityLevel"), 0);
}

void AppProps::setAccessibilityLevel(int value)
{
    setIntegerProperty(root(), QStringLiteral("AccessibilityLevel"), value);
}

int AppProps::getVolume()
{
    return getIntegerProperty(root(), QStringLiteral("Volume"), -800);
}

void AppProps::setVolume(int value)
{
    setIntegerProperty(root(), QStringLiteral("Volume"), value);
}

QString AppProps::getCaptureDevice()
{
    return getStringProperty(root(), QStringLiteral("CaptureDevice"));
}

void AppProps::setCaptureDevice(const QString& value)
{
    setStringProperty(root(), QStringLiteral("CaptureDevice"), value);
}

// --- Machine-wide -------------------------------------------------------------------------------

bool AppProps::getInitialFileAssociation(const QString& kind)
{
    // Read from the machine-wide key, so values kept for the user after refused writes play no
    // part. A missing key gives false.
    auto machine = RegistryKey::LocalMachine(true);
    if (!machine->openSubKey(root()))
        return false;
    return machine->getStringValue(QStringLiteral("InitialFileAssociation") + kind) == u"1";
}

QString AppProps::getApplicationVersion()
{
    // The main program is built together with this code, so the build's version is its version,
    // whether or not the program file is where the installation would put it.
    return buildVersionText();
}

} // namespace tellora
