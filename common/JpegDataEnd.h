#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <cstdio>
#include <jpeglib.h>

// Whether a JPEG's coded data reaches the last row of its picture. A decoder of Huffman-coded
// data warns when a marker comes before the blocks are all read, but arithmetic-coded data may
// end early by design (the encoder leaves out the zero bytes at its end) and the decoder goes on
// silently with zeros, whether the encoder left them out or the file was cut short. A photo cut
// short (copied off a failing card, a download cut and "repaired" with an end-of-image marker)
// then reads as whole, its missing rows made up.
//
// Nothing in the data tells the two apart: zeros read on past a cut decode to a picture as valid
// as any, and a flat band takes no data at all. So the data counts as reaching its last row only
// where the decoder needed none of those zeros before it: every row of blocks but the last was
// decoded from bytes that are there. Where it needed them earlier (a cut, or a whole picture
// whose last rows of a scan are so even that they take no data), it cannot be told that nothing
// was made up, and the data counts as ending early.
namespace tellora::jpeg_data_end {

// Reads the coefficients of the picture whose header decoder has read (jpeg_read_coefficients),
// watching where the data of each scan ends. endedEarly tells, for arithmetic-coded data, whether
// it ended before its last row: a scan is missing (a component never coded, the coefficients of
// a progressive picture not refined to their last bit: a picture cut short has lost the scans
// after the cut), or the decoder of the last scan met the marker after its data before it began
// the last row of blocks (only the last scan can be cut without losing one). Always false for
// Huffman-coded data, whose decoder warns itself. Errors go to the decoder's error manager, as in
// jpeg_read_coefficients; more scans than picture_size::kMaxScans is one. The decoder's progress
// monitor is taken while it reads.
TELLORA_COMMON_EXPORT jvirt_barray_ptr* readCoefficients(j_decompress_ptr decoder, bool* endedEarly);

// True when the JPEG is arithmetic-coded and its data ends before its last row, as readCoefficients
// tells it. It reads every coefficient of the picture once (what a lossless turn holds too), so
// callers check what that costs first. False for Huffman-coded data and for data no decoder takes.
TELLORA_COMMON_EXPORT bool arithmeticDataEndsEarly(const QByteArray& jpeg);

} // namespace tellora::jpeg_data_end
