#pragma once

#include "common/CommonExport.h"

#include <QByteArray>
#include <QSize>
#include <optional>
#include <vector>

// How a JPEG file lays out its picture, as its markers tell it: the frame (size, components and
// their sampling), how it is coded, and its scans. What a decoder will hold and walk follows from
// it before anything is decoded: a picture coded in several scans (progressive, or a first scan
// that leaves out components) keeps every coefficient of the whole picture until its last scan,
// and each scan walks every block of the components it covers.
//
// The markers are walked as libjpeg-turbo walks them: fill bytes and stray bytes between markers
// are passed over, and inside a scan only a marker that is neither a stuffed byte nor a restart
// marker ends it.
namespace tellora::jpeg_layout {

struct Component {
    int horizontal = 1; // sampling factors, 1 to 4
    int vertical = 1;
};

struct TELLORA_COMMON_EXPORT Layout {
    QSize size;
    bool progressive = false;
    bool arithmetic = false; // arithmetic coding in place of Huffman tables
    std::vector<Component> components;
    int firstScanComponents = 0;
    int scans = 0;
    // The bytes of coded picture data in every scan together (headers, markers and restart
    // markers not counted).
    qint64 codedBytes = 0;
    // Where the picture ends: just past its end-of-image marker, where whatever a camera or an
    // editor appends begins (a motion photo's video, previews); -1 when the data ends first.
    qint64 end = -1;
    // Without an end: whether the data ran out (a picture cut short) rather than the walk meeting
    // something no decoder reads on (a marker that is none of a picture's, a segment longer than
    // the data).
    bool cutShort = false;

    // Every coefficient of the picture is held from the first scan to the last.
    bool holdsEveryCoefficient() const
    {
        return progressive || firstScanComponents < static_cast<int>(components.size());
    }
    // The 8 x 8 blocks of every component at its own sampling.
    qint64 blocks() const;
    // What the decoder keeps when it holds every coefficient: the blocks of every component
    // rounded up to whole units of its sampling, 64 coefficients of 2 bytes each.
    qint64 coefficientBytes() const;
};

// The layout up to the end of the data; nullopt when the data is no JPEG or carries no frame
// header a decoder takes (sequential, extended or progressive, Huffman or arithmetic coding) or
// no first scan after it.
TELLORA_COMMON_EXPORT std::optional<Layout> read(const QByteArray& data);

// How many walks read has made since the program started; for tests.
TELLORA_COMMON_EXPORT int walkCount();

} // namespace tellora::jpeg_layout
