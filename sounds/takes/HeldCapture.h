#pragma once

#include "platform/files/FileIdentity.h"
#include "sounds/SoundsExport.h"

#include <QString>

#include <sys/types.h>

namespace tellora {

using platform::files::FileIdentity;

// The file a running take's recorder writes, held open by the take itself (a file it made itself, or,
// read-only, one the recorder's writer made) from the moment the file exists until the take has taken its
// audio from it. Its name may go or come to denote another file while the take records (its record's folder
// removed, an older copy renamed over it by a sync tool, a pipe or a link put in its place); the held file
// itself lives on for as long as anybody holds it open, and the recorder's last bytes (a WAV's sizes, a WMA's
// header, written at its close through its own descriptor) reach it all the same. After the recorder has
// closed, the take's audio is copied out of it into a new file where its name no longer denotes
// it. Opening never waits (a pipe under the name holds nobody up) and never follows a link.
//
// Best of all it is held from the moment it is made, never opened again by its name: the take
// makes its working WAV itself and holds that open file (adopt), which the recorder's writer is
// then handed to write (handToWriter); a file the recorder's writer makes (a WMA take's working
// file) the writer hands over as it makes it (platform/files/HandedFiles.h).
class TELLORA_SOUNDS_EXPORT HeldCapture {
public:
    HeldCapture() = default;
    ~HeldCapture();
    HeldCapture(const HeldCapture&) = delete;
    HeldCapture& operator=(const HeldCapture&) = delete;
    HeldCapture(HeldCapture&& other) noexcept;
    HeldCapture& operator=(HeldCapture&& other) noexcept;

    // Holds the regular file at path when the name still denotes the file that was opened; once:
    // a capture that has held a file never holds another, whatever file bears a name later. False,
    // holding nothing new, otherwise.
    bool hold(const QString& path);
    // Holds the regular file open as fd, made at path (by the take, or by the writer that handed
    // it over), and owns fd from now on; once, as hold. False, fd closed, otherwise.
    bool adopt(int fd, const QString& path);
    // The recorder's writer given path writes the held file itself (the take made it), until the
    // file is let go of.
    void handToWriter();
    // Whether it held a file at some time (and so holds no other).
    bool hasHeld() const { return fHeldOnce; }
    bool isHeld() const { return fFd >= 0; }
    // The name the held file was opened by.
    const QString& path() const { return fPath; }
    // The held file's identity (empty when none is held).
    FileIdentity identity() const;
    // A name that opens the held file itself, through the descriptor the take holds, whatever file
    // bears its own name now (/proc/self/fd/N): for readers in this process that go by a name. Empty
    // when none is held.
    QString throughHold() const;
    // Whether path names the held file (the same device and inode) now.
    bool isNamedBy(const QString& path) const;
    // Copies the held file's bytes, from its start to its end as it is now, into the existing
    // file at target (which is emptied first) and syncs it. False with the reason when it cannot.
    bool copyTo(const QString& target, QString* error) const;
    // Copies the held file's bytes, from its start to its end as it is now, into the file open as
    // out, at its position (outName names it in the reason). False with the reason when it cannot.
    bool copyInto(int out, const QString& outName, QString* error) const;
    // Lets go of the file (the take has its audio elsewhere now, or is gone).
    void release();

private:
    bool fHeldOnce = false;
    bool fHanded = false;
    int fFd = -1;
    QString fPath;
    dev_t fDevice = 0;
    ino_t fInode = 0;
};

} // namespace tellora
