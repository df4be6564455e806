#pragma once

#include "sounds/SoundsExport.h"

#include <QString>

#include <sys/types.h>

namespace tellora {

// The file a running take's recorder writes, held open read-only by the take itself. Its name
// may go while the take records (its record's folder removed by another program, or by a start
// on another computer that shares the voice-message folder); the file itself lives on for as long
// as anybody holds it open, and the recorder's last bytes (a WAV's sizes, a WMA's header, written
// at its close through its own descriptor) reach it all the same. After the recorder has closed,
// the take's audio is copied out of it into a new file.
class TELLORA_SOUNDS_EXPORT HeldCapture {
public:
    HeldCapture() = default;
    ~HeldCapture();
    HeldCapture(const HeldCapture&) = delete;
    HeldCapture& operator=(const HeldCapture&) = delete;
    HeldCapture(HeldCapture&& other) noexcept;
    HeldCapture& operator=(HeldCapture&& other) noexcept;

    // Holds the regular file at path (never through a link) when the name still denotes the file
    // that was opened; what was held before is let go of. False, holding nothing new, otherwise.
    bool hold(const QString& path);
    bool isHeld() const { return fFd >= 0; }
    // The name the held file was opened by.
    const QString& path() const { return fPath; }
    // Whether path names the held file (the same device and inode) now.
    bool isNamedBy(const QString& path) const;
    // Copies the held file's bytes, from its start to its end as it is now, into the existing
    // file at target (which is emptied first) and syncs it. False with the reason when it cannot.
    bool copyTo(const QString& target, QString* error) const;
    void release();

private:
    int fFd = -1;
    QString fPath;
    dev_t fDevice = 0;
    ino_t fInode = 0;
};

} // namespace tellora
