#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <functional>

// Whether another program holds a file open, decided without touching any file system but the
// file's own, and away from the window's thread.
namespace tellora::held_open {

// True when any process we can see (this one included) holds the file open. Each open file of each
// process is known by what /proc tells of it without following its link: the mount and inode its
// fdinfo gives, and the path its link names. A process holding a file on a stalled network or FUSE
// mount holds nothing up here; only the file's own file system is asked (its stat).
TELLORA_COMMON_EXPORT bool isHeldOpen(const QString& path);

// Runs work on a thread of its own when called on the window's thread, the window's events going
// on meanwhile (the user's input held back until it is done), so that a file system that answers
// slowly never freezes the window; elsewhere work runs where it is called. Returns once work is
// done, so work may use what the caller holds.
TELLORA_COMMON_EXPORT void awayFromWindowThread(const std::function<void()>& work);

} // namespace tellora::held_open
