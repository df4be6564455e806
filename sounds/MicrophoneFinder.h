#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QStringList>

namespace tellora {

// Lists the machine's microphones by the names the option pages show.
class TELLORA_SOUNDS_EXPORT MicrophoneFinder {
public:
    // Appends each device's list name (numbered for duplicates), in the sound system's order.
    // Nothing happens without lines.
    void getAudioCaptureDevices(QStringList* lines) const;
};

// The list names of the capture devices present now, appended to lines.
TELLORA_SOUNDS_EXPORT void listCaptureDevices(QStringList& lines);

// The index of the entry equal to name (exact). Without one: the index of the last entry that
// reads "DEFAULT" in any letter case, else of the last that reads "NONE", else -1.
TELLORA_SOUNDS_EXPORT int findCaptureDevice(const QStringList& list, const QString& name);

} // namespace tellora
