#pragma once

#include "platform/shellapi/ShellResult.h"

namespace platform::shellapi {

// The desktop's sound settings in place of the Windows sound control panel: PulseAudio Volume
// Control (pavucontrol), which serves PipeWire desktops as well.
class SoundControlPanel {
public:
    // The Windows panel's tab numbers: 0 playback devices, 1 recording devices; the older
    // systems' single audio tab (2) and the sounds tabs have no page of their own here.
    enum Tab { Playback = 0, Recording = 1 };

    static QString programName();
    // pavucontrol's arguments for a tab of the Windows panel: its device pages for 0 and 1,
    // none (it picks its own page) for the others.
    static QStringList argumentsForTab(int tab);
    // Starts pavucontrol on the matching page; NotInstalled when it is not on PATH.
    static ShellResult open(int tab);
};

} // namespace platform::shellapi
