#pragma once

#include "shell/ShellExport.h"
#include "sounds/ISoundTrack.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tellora {

// "dd/mm/yy hh:mm" with the locale's own date and time separators in place of / and :.
TELLORA_SHELL_EXPORT QString formatModifiedTime(const QDateTime& time, const QLocale& locale = QLocale());

// What one row of the file list knows about its sound: the sound, and the modification time of
// its file once read, so that sorting and repainting do not touch the disk again.
class TELLORA_SHELL_EXPORT FileItem {
public:
    explicit FileItem(ISoundTrackPtr sound)
        : fSound(std::move(sound))
    {
    }

    const ISoundTrackPtr& Sound() const { return fSound; }
    // The file's last-write time, cached once read. A file that is not there (or a row without
    // file) answers the current time and caches nothing; a row without file also beeps.
    QDateTime Modified();
    bool FileLoaded() const { return fFileLoaded; }
    // Makes the next read of Modified look at the file again.
    void forgetModified() { fFileLoaded = false; }
    // The time as the list shows it, or "??" when the file was not there to be read.
    QString renderModified();

private:
    bool fFileLoaded = false;
    ISoundTrackPtr fSound;
    QDateTime fModified;
};

} // namespace tellora
