#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// The name a new take is stored under, reserved when the take starts: the file is created empty
// and exclusively, so that no other take (of this process or another one recording into the same
// folder) is handed the same name, and the finished take replaces only a file it made itself.
struct TELLORA_SOUNDS_EXPORT StoredFileReservation {
    IFileInfoPtr file;
    // The take created the file; false when it uses a file its caller made for it, or when the
    // folder takes no new file (the take then ends in a rescue).
    bool madeByTake = false;

    // wanted: where the take would be stored; fromCaller: the file the caller gave the sound.
    // A wanted name that exists is taken only when it is that very file, empty, in our private
    // working folder (the office add-in reserves its working names so); any other existing name
    // gives way to the next free one of its family: message7.wma to message8.wma, talk.wma to
    // talk1.wma, Talk.zav.wma to Talk.1.zav.wma.
    // mayReplace: the user agreed that the take replaces an existing file of the wanted name.
    static StoredFileReservation reserve(
        const IFileInfoPtr& wanted, const IFileInfoPtr& fromCaller, bool mayReplace = false);
    // Whether path is a reservation whose take ended before it was stored (killed, the power cut,
    // or a copy of one, as a home restored with cp -a holds): an empty file carrying the suite's
    // mark whose process no longer runs. An empty file without the mark is never one.
    static bool isAbandoned(const QString& path);
    // Removes the abandoned reservations in folder and below it (links not followed); how many.
    static int removeAbandonedIn(const QString& folder);
    // The next name of wanted's family that names nothing yet (not reserved).
    static IFileInfoPtr nextFreeName(const IFileInfoPtr& wanted);
};

} // namespace tellora
