#pragma once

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

} // namespace platform::files
