#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QString>
#include <functional>

// File-system primitives under the handles and File2: exclusive creation, copies that never leave
// a half-written target, moves that do not replace unless asked, and the open-file test.
namespace tellora::posix_files {

TELLORA_COMMON_EXPORT QByteArray nativePath(const QString& path);
// Makes the folder entries of the folder holding path reach the disk (after a rename into it);
// false, with errno set, when they may not have.
TELLORA_COMMON_EXPORT bool syncFolderOf(const QString& path);

// Anything at all under that name, a dangling symbolic link included: free names must be free.
TELLORA_COMMON_EXPORT bool entryExists(const QString& path);
TELLORA_COMMON_EXPORT bool isFile(const QString& path); // follows links; not a folder
TELLORA_COMMON_EXPORT bool isDirectory(const QString& path); // follows links

// Copies through a temporary file beside the target and a rename, so a failure leaves an old
// target as it was. Without replace an existing target makes it fail. A source that is the
// target itself (the same file by device and inode) is refused. The time of last writing travels
// with the data; a new target takes the source's mode bits, a replaced one keeps its own mode
// bits and (where it may) its owner and group. False with a reason on failure.
TELLORA_COMMON_EXPORT bool copyFile(
    const QString& source, const QString& target, bool replace, QString* error);

// A rename made by copying (the caller removes source once the copy is complete): as copyFile
// into a new name (an existing target makes it fail), and the copy also takes source's owner and
// group, where this process may give them, so a recording renamed so stays the user's file.
TELLORA_COMMON_EXPORT bool copyAsRenamed(const QString& source, const QString& target, QString* error);

// Replaces the content of target with data: written to a temporary file beside it, flushed to
// disk and renamed over it only when all of it was written, so a failure (a full disk) leaves
// target as it was. The new file keeps target's mode bits and (where it may) its owner and
// group. False with a reason on failure.
TELLORA_COMMON_EXPORT bool replaceContent(const QString& target, const QByteArray& data, QString* error);
// The same for content written piece by piece: fill writes it into the open temporary file fd
// and answers false, with errno set, when it cannot (the target then stays as it was).
TELLORA_COMMON_EXPORT bool replaceContentWith(
    const QString& target, const std::function<bool(int fd)>& fill, QString* error);
// Writes all of data to fd (a write the system takes only in part is written on); false, with
// errno set, when it cannot.
TELLORA_COMMON_EXPORT bool writeAll(int fd, const char* data, size_t size);

// rename(2) when source and target share a file system (without replace it never replaces an
// existing target, also under a race), else a copy written to disk followed by removing the
// source. A renamed file whose new name may not have reached the disk (the folder's sync failed)
// goes back under its old name, and the move fails (where another file took the old name
// meanwhile, the file stays moved and the move succeeds). False, with the system's reason
// in error when given, on failure.
TELLORA_COMMON_EXPORT bool moveFile(
    const QString& source, const QString& target, bool replace, QString* error = nullptr);

// Creates the file with O_CREAT|O_EXCL and mode 0600; false when the name exists or the file
// cannot be created (errno tells which).
TELLORA_COMMON_EXPORT bool createExclusive(const QString& path);

} // namespace tellora::posix_files
