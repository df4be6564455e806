#include "platform/shellapi/SoundControlPanel.h"

#include "platform/shellapi/ShellExecute.h"

#include <QStandardPaths>

namespace platform::shellapi {

namespace {
// pavucontrol's --tab numbers its pages from 1: playback streams, recording streams, output
// devices, input devices, configuration. The Windows tabs list devices, so they map to the
// device pages.
constexpr int kOutputDevicesPage = 3;
constexpr int kInputDevicesPage = 4;
} // namespace

QString SoundControlPanel::programName()
{
    return QStringLiteral("pavucontrol");
}

QStringList SoundControlPanel::argumentsForTab(int tab)
{
    switch (tab) {
    case Playback:
        return { QStringLiteral("--tab=%1").arg(kOutputDevicesPage) };
    case Recording:
        return { QStringLiteral("--tab=%1").arg(kInputDevicesPage) };
    default:
        return {};
    }
}

ShellResult SoundControlPanel::open(int tab)
{
    const QString program = QStandardPaths::findExecutable(programName());
    if (program.isEmpty())
        return ShellResult { ShellError::NotInstalled, programName(), {} };
    return ShellExecute::startProgram(program, argumentsForTab(tab));
}

} // namespace platform::shellapi
