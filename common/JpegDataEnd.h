#pragma once

#include "common/CommonExport.h"

#include <QByteArray>

// Whether a JPEG's coded data reaches the last rows of its picture. A decoder of Huffman-coded
// data warns when a marker comes before the blocks are all read, but arithmetic-coded data may
// end early by design (the encoder leaves out the zero bytes at its end) and the decoder goes on
// silently with zeros, whether the encoder left them out or the file was cut short. A photo cut
// short (copied off a failing card, a download cut and "repaired" with an end-of-image marker)
// then reads as whole, its missing rows made up.
namespace tellora::jpeg_data_end {

// True when the arithmetic-coded data ends before the picture does: scans are missing (a
// component never coded, or the coefficients of a progressive picture not refined to their last
// bit), or the data of the last scan ends before its last row of blocks, with more rows left than
// that scan's data so far would code in a few bytes. It reads every coefficient of the picture
// once (what a lossless turn holds too), so callers check what that costs first. Row by row, not
// block by block: data that ends within the last row of blocks passes, and so does a cut within
// the last rows of a scan that codes them in a few bytes. A whole picture whose last rows are so
// even that they take no data at all (a flat band across its bottom) is counted as cut: its data
// cannot be told from a cut one.
// False for Huffman-coded data (whose decoder warns itself) and for data no decoder takes.
TELLORA_COMMON_EXPORT bool arithmeticDataEndsEarly(const QByteArray& jpeg);

} // namespace tellora::jpeg_data_end
