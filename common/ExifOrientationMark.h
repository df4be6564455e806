#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The EXIF orientation mark (tag 0x0112 of the first directory of the EXIF block in APP1): how a
// viewer is to turn or mirror the stored pixels before showing them. Setting it turns a photo as
// every viewer shows it while every byte of its picture data stays as it was.
namespace tellora::exif_orientation {

// The JPEG data with its orientation mark set to orientation (1 to 8); every byte outside the
// EXIF block, and every byte of the block but the mark's, as it was:
// - a mark present gets the new value where it stands;
// - an EXIF block without a mark gets one: its first directory is written again, with the mark
//   among its entries, at the block's end, and the block's header points to it (every other
//   offset in the block still holds);
// - a photo without an EXIF block gets a block holding only the mark, after its start and the
//   JFIF segment that must come first.
// nullopt, with the reason in error, when the photo's headers cannot be read or its EXIF block
// has no room for one more entry.
TELLORA_COMMON_EXPORT std::optional<QByteArray> withOrientation(
    const QByteArray& jpeg, int orientation, QString* error = nullptr);

} // namespace tellora::exif_orientation
