#pragma once

#include <QString>

struct zip_source;

namespace tellora {

// Where a ZipWriter's archive is written: a working file of the suite's beside the archive's path
// (platform/files/InProgressFile.h: hidden, marked as the suite's and locked while it is written),
// renamed over the path once the archive is whole and on the disk. A program killed while it
// writes leaves only that marked working file, which a later start knows for a leftover of the
// suite's and sweeps; the file at the path stays as it was. The replacing archive keeps the owner
// and mode of the file it replaces; a new one gets the mode of any new file of the user's.
//
// Made for libzip as the source an archive is opened on (zip_open_from_source); the source owns
// it and frees it with itself. An archive closed with no entries removes the file at the path, as
// libzip's own file source does.
namespace zip_file_target {

// A new source writing to path, or null with libzip's reason in *why.
zip_source* create(const QString& path, QString* why);

} // namespace zip_file_target

} // namespace tellora
