#pragma once

#include "common/Exception.h"
#include "sounds/ISoundTrack.h"

#include <QString>

namespace tellora::addin {

// A finished take that its office store could not write into the document is not lost: the file
// leaves the working folder (which the office program may empty) for the first free name of its
// own in the voice-message folder, and the sound follows it. The error the store then throws
// gives the reason and says where the recording is.
Exception keptTakeError(const ISoundTrackPtr& sound, const QString& reason);

// A finished take its store could not place, whose file already lies where the user keeps it
// (beside the presentation it was made for), stays there: nothing removes it, and the error gives
// the reason and says where the recording is.
Exception keptInPlaceError(const ISoundTrackPtr& sound, const QString& reason);

} // namespace tellora::addin
