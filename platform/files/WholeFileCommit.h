#pragma once

#include <QByteArrayView>

#include <filesystem>
#include <functional>

class QSaveFile;
class QString;

namespace platform::files {

// Commits a QSaveFile only when every byte written to it reached the disk. QSaveFile::commit on
// its own renames the temporary file over the target even when the flush of its last buffered
// bytes failed part-way (a full disk, a file-size limit), which would replace the user's file
// with a cut-off one. On failure the temporary file is discarded, the target keeps what it held,
// reason (when given) tells why, and false is answered. A block too big for the buffer is written
// at once and write() answers how much of it went: callers that write such blocks check that.
bool commitWhole(QSaveFile& file, QString* reason = nullptr);

// Writes a file whole through a working file of the system's: fill writes the bytes into a fresh one
// beside target (an InProgressFile of the copy family, held locked while it exists, so that a
// killed writer's leftover is recognisably abandoned) and answers false, with errno set, when it
// cannot. The bytes then reach the disk and the file takes target's place: renamed over it with
// replace, else given the name in a way that refuses a name that exists meanwhile (also where the
// file system keeps no hard links). A failure removes the working file and leaves target as it
// was; reason (when given) tells why in the system's words.
bool writeWhole(const std::filesystem::path& target, bool replace, const std::function<bool(int fd)>& fill,
    QString* reason = nullptr);

// Opens file, writes bytes and commits them whole (commitWhole). A block written at once that
// the disk takes only in part (a full disk, a file-size limit) is written on from where it
// stopped until the system refuses it, so that the failure carries the system's own reason
// ("No space left on device") rather than none. On failure the target keeps what it held,
// reason tells why, and false is answered.
bool saveWhole(QSaveFile& file, QByteArrayView bytes, QString* reason);

// Saves bytes as the user's file at path, as an office program saves a document: whole, through a
// working file of the system's beside it (writeWhole, so that every step goes through the file-call
// seam, FileCalls.h), renamed over it. Where path is a symbolic link (or a chain of them) the file
// it leads to is written and the link stays a link. An existing file keeps its owner (where this
// process may give it) and its mode; a new one gets the mode of every new file of the user's. A
// file this user may not write, and a folder, are refused. The working files that earlier saves of
// the same file left when their writer was killed (the system's mark and a lock nobody holds prove
// them abandoned working files of ours: disposableBeside) go first; nothing else beside it is
// touched. On failure the file keeps what it held, no working file is left, reason (when given)
// tells why in the system's words, and false is answered. A file whose name leaves no room for a
// working name beside it (within 15 bytes of the 255 a name may have) is saved through QSaveFile
// instead (saveWhole), whose steps the seam does not see.
bool saveDocument(const QString& path, QByteArrayView bytes, QString* reason = nullptr);

} // namespace platform::files
