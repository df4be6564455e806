#pragma once

#include "sounds/SoundsExport.h"

#include <QString>
#include <QUuid>

namespace tellora {

// The metadata of one sound as the header editors and the WAV classes exchange it. A WAV file
// keeps title, speaker, privacy and skin in its bext chunk; description and transcript are not
// stored there.
struct TELLORA_SOUNDS_EXPORT HeaderTags {
    QString Title;
    QString Speaker;
    QString Description;
    bool Privat = false;
    QUuid SkinId; // null: the sound has no skin
    QString Transcript;

    bool operator==(const HeaderTags&) const = default;
};

} // namespace tellora
