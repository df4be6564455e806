#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <QtGlobal>
#include <memory>

namespace tellora {

class IFileInfo;
class IDirectoryInfo;
using IFileInfoPtr = std::shared_ptr<IFileInfo>;
using IDirectoryInfoPtr = std::shared_ptr<IDirectoryInfo>;

// A file named by the program, as an immutable value: the handle keeps its path whatever happens
// to the file, and every question goes to the file system when it is asked. Handles are shared
// between threads freely.
class TELLORA_COMMON_EXPORT IFileInfo {
public:
    virtual ~IFileInfo() = default;

    // The last path component.
    virtual QString Name() const = 0;
    virtual QString FullName() const = 0;
    // A file (not a folder) is there; symbolic links are followed.
    virtual bool Exists() const = 0;
    // From the last "." of Name, with the dot; empty without one.
    virtual QString Extension() const = 0;
    // The program's double extension ".zav" + audio extension in the name's own case
    // (note.ZAV.wma gives ".ZAV.wma"), empty when the name has none.
    virtual QString ZavExtension() const = 0;
    // The same file with the double extension for ext (".wma"): a.wma and a.zav give a.zav.wma,
    // a.wav gives a.wav.zav.wma.
    virtual IFileInfoPtr withZavExtension(const QString& ext) const = 0;
    // Name without the double extension, or else without its last extension.
    virtual QString nameWithoutZavExtension() const = 0;
    // Size in bytes; 0 when there is no such file.
    virtual qint64 Length() const = 0;
    virtual IDirectoryInfoPtr Directory() const = 0;
    // Removes the file (a symbolic link itself, never what it points to); never a folder.
    // Failures are silent.
    virtual void deleteFile() const = 0;
    // Moves the file into the desktop's trash: 0 when done, else an errno value, negated when the
    // disk that holds the file has no usable trash. A file that cannot go to the trash stays where
    // it is; it is never deleted instead.
    virtual int recycle() const = 0;
    // Renames or moves to target (also across file systems, written to disk before returning);
    // an existing target is replaced only when overwrite. False on any failure.
    virtual bool move(const IFileInfoPtr& target, bool overwrite) const = 0;
    // By extension, ignoring case; "application/x-binary" for what the table does not know.
    virtual QString mimetype() const = 0;
    // Same full name; case matters, as it does for Linux names. False for null.
    virtual bool equals(const IFileInfoPtr& obj) const = 0;
    // False for a missing file. True when any process we can see holds the file open, or when it
    // cannot be opened for reading (and writing when checkWrite). Running a program takes no lock
    // on Linux, so checkExecute changes nothing.
    virtual bool isInUse(bool checkWrite, bool checkExecute) const = 0;
};

} // namespace tellora
