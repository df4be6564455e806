/*
 * Walks the markers of a JPEG held in memory, without decoding anything, and gathers what a
 * decoder would have to hold and read. read makes one Walk over the bytes; its run loop takes
 * marker after marker and hands frame headers, scan headers and other segments to helpers that
 * share one position, fAt. Each helper expects fAt just past the marker and, when it succeeds,
 * leaves it where the next search can start. The block and byte totals are worked out later from
 * the frame size and sampling factors alone.
 */
#include "common/JpegLayout.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tellora::jpeg_layout {

namespace {

constexpr uchar kSoi = 0xD8;
constexpr uchar kEoi = 0xD9;
constexpr uchar kSos = 0xDA;
constexpr uchar kTem = 0x01;

bool isRestart(uchar marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Frame headers a decoder takes: sequential (baseline and extended) and progressive, with
// Huffman or arithmetic coding.
bool isTakenFrame(uchar marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

// Frame headers of the kinds no decoder of ours takes (lossless, hierarchical).
bool isOtherFrame(uchar marker)
{
    // 0xC4, 0xC8 and 0xCC lie within the range of frame markers but start no frame (0xC4 defines
    // Huffman tables, 0xCC arithmetic conditioning), so run skips them as ordinary segments.
    return marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC
        && !isTakenFrame(marker);
}

// For a value of 0 or more and a unit above 0: 13 in units of 2 gives (13 + 1) / 2 * 2 = 14, while
// 14 stays 14.
qint64 roundUp(qint64 value, qint64 unit)
{
    return (value + unit - 1) / unit * unit;
}

qint64 divideUp(qint64 value, qint64 divisor)
{
    return (value + divisor - 1) / divisor;
}

// Good for one run, since the position and the layout build up in the object. It keeps a bare
// pointer into the data, so the byte array must outlive it.
class Walk {
public:
    explicit Walk(const QByteArray& data)
        : fBytes(reinterpret_cast<const uchar*>(data.constData()))
        , fSize(data.size())
    {
    }

    std::optional<Layout> run()
    {
        if (fSize < 2 || fBytes[0] != 0xFF || fBytes[1] != kSoi)
            return std::nullopt;
        fAt = 2;
        bool sawFrame = false;
        for (;;) {
            // fAt now lies just past the marker's code byte: at the length field for a segment, or
            // at the first byte after the picture for an end marker.
            const int marker = nextMarker();
            if (marker == kEoi)
                fLayout.end = fAt;
            if (marker < 0)
                fLayout.cutShort = true;
            if (marker < 0 || marker == kEoi)
                break;
            if (marker == kSoi)
                break; // a second start of picture: the decoder stops there
            // These markers stand alone, with no length field; skipping them as segments would
            // take the bytes after them for a length.
            if (isRestart(uchar(marker)) || marker == kTem)
                continue;
            if (isTakenFrame(uchar(marker))) {
                // A second frame header ends the walk, but what was gathered from the first frame
                // and its scans is still returned. If the first one is malformed, sawFrame stays
                // false and the half-filled layout is dropped below.
                if (sawFrame || !readFrame(uchar(marker)))
                    break;
                sawFrame = true;
                continue;
            }
            if (isOtherFrame(uchar(marker)))
                break;
            if (marker == kSos) {
                if (!sawFrame || !readScanHeader())
                    break;
                readCodedData();
                continue; // the data's end in a scan is met as the next marker
            }
            if (!skipSegment())
                break;
        }
        // Breaking out of the loop is no failure in itself: with a frame and at least one scan the
        // layout is returned, and an end still at -1 tells the caller that no end marker was
        // reached.
        if (!sawFrame || fLayout.scans == 0)
            return std::nullopt;
        return fLayout;
    }

private:
    // The next marker as libjpeg-turbo finds it: bytes up to an 0xFF passed over, fill bytes
    // swallowed, a stuffed zero passed over; -1 at the end of the data.
    int nextMarker()
    {
        for (;;) {
            const auto* mark = fAt < fSize
                ? static_cast<const uchar*>(std::memchr(fBytes + fAt, 0xFF, size_t(fSize - fAt)))
                : nullptr;
            fAt = mark ? mark - fBytes : fSize;
            while (fAt < fSize && fBytes[fAt] == 0xFF)
                ++fAt;
            if (fAt >= fSize)
                return -1;
            const uchar marker = fBytes[fAt++];
            if (marker != 0)
                return marker;
        }
    }

    // The segment's length field, -1 when the data ends before it.
    int segmentLength()
    {
        if (fAt + 2 > fSize)
            return -1;
        return (fBytes[fAt] << 8) | fBytes[fAt + 1];
    }

    bool skipSegment()
    {
        const int length = segmentLength();
        if (length < 0)
            return false;
        // The length counts its own two bytes. A value of 0 or 1 is taken as 2, so the walk still
        // moves past the length field.
        fAt += std::max(length, 2);
        return fAt <= fSize;
    }

    bool readFrame(uchar marker)
    {
        const int length = segmentLength();
        // The fixed part is 8 bytes: length 2, sample precision 1, height 2, width 2, component
        // count 1. Checking for it first keeps the reads up to p[5] inside the data.
        if (length < 8 || fAt + length > fSize)
            return false;
        const uchar* p = fBytes + fAt + 2;
        const int height = (p[1] << 8) | p[2];
        const int width = (p[3] << 8) | p[4];
        const int count = p[5];
        // Three bytes follow for each component, so three components need a length of exactly 17.
        if (width == 0 || height == 0 || count == 0 || length != 8 + 3 * count)
            return false;
        fLayout.size = QSize(width, height);
        fLayout.progressive = marker == 0xC2 || marker == 0xCA;
        fLayout.arithmetic = marker == 0xC9 || marker == 0xCA;
        for (int i = 0; i < count; ++i) {
            // The second of a component's three bytes holds both factors, horizontal in the high
            // half: 0x21 means 2 across and 1 down.
            const uchar sampling = p[6 + 3 * i + 1];
            Component component { sampling >> 4, sampling & 0x0F };
            if (component.horizontal < 1 || component.horizontal > 4 || component.vertical < 1
                || component.vertical > 4)
                return false;
            fLayout.components.push_back(component);
        }
        fAt += length;
        return true;
    }

    bool readScanHeader()
    {
        const int length = segmentLength();
        if (length < 3 || fAt + length > fSize)
            return false;
        const int count = fBytes[fAt + 2];
        // Two bytes for each component and six fixed ones: a scan of three components has length
        // 12.
        if (count < 1 || count > 4 || length != 6 + 2 * count)
            return false;
        // Must come before the count goes up: only the first scan's component count tells whether
        // that scan leaves components out.
        if (fLayout.scans == 0)
            fLayout.firstScanComponents = count;
        ++fLayout.scans;
        fAt += length;
        return true;
    }

    // Up to the marker that ends the scan, which is left for nextMarker.
    void readCodedData()
    {
        // Counts data bytes while looking for the end of the scan. For 12 FF 00 34 FF D9 it counts
        // 12, the stuffed FF and 34, three bytes in all, and stops on the FF before D9.
        while (fAt < fSize) {
            if (fBytes[fAt] != 0xFF) {
                const auto* mark
                    = static_cast<const uchar*>(std::memchr(fBytes + fAt, 0xFF, size_t(fSize - fAt)));
                const qint64 next = mark ? mark - fBytes : fSize;
                fLayout.codedBytes += next - fAt;
                fAt = next;
                continue;
            }
            qint64 next = fAt + 1;
            while (next < fSize && fBytes[next] == 0xFF)
                ++next;
            if (next >= fSize) {
                // Nothing but fill bytes up to the end: with fAt at the end, nextMarker returns -1
                // and run notes the picture as cut short.
                fAt = fSize;
                return;
            }
            if (fBytes[next] == 0) {
                ++fLayout.codedBytes; // a stuffed 0xFF
                fAt = next + 1;
            } else if (isRestart(fBytes[next])) {
                fAt = next + 1;
            } else {
                fAt = next - 1; // the marker's own 0xFF
                return;
            }
        }
    }

    const uchar* fBytes;
    qint64 fSize;
    qint64 fAt = 0;
    Layout fLayout;
};

} // namespace

namespace {

// The blocks of each component across and down, each rounded up to whole units of its sampling
// when roundToUnits, handed to use.
template <class Use> void componentBlocks(const Layout& layout, bool roundToUnits, Use use)
{
    int maxH = 1, maxV = 1;
    for (const Component& c : layout.components) {
        maxH = std::max(maxH, c.horizontal);
        maxV = std::max(maxV, c.vertical);
    }
    for (const Component& c : layout.components) {
        // For a 100 x 50 picture with sampling 2x2, 1x1, 1x1, the first component is 200 / 16
        // rounded up = 13 blocks wide and 100 / 16 = 7 high, the others 7 by 4. Rounded to units,
        // the first becomes 14 by 8.
        const qint64 wide = divideUp(qint64(layout.size.width()) * c.horizontal, qint64(maxH) * 8);
        const qint64 high = divideUp(qint64(layout.size.height()) * c.vertical, qint64(maxV) * 8);
        if (roundToUnits)
            use(roundUp(wide, c.horizontal), roundUp(high, c.vertical));
        else
            use(wide, high);
    }
}

} // namespace

qint64 Layout::blocks() const
{
    // The 100 x 50 example gives 13 * 7 + 2 * (7 * 4) = 147 blocks.
    qint64 total = 0;
    componentBlocks(*this, false, [&total](qint64 wide, qint64 high) { total += wide * high; });
    return total;
}

qint64 Layout::coefficientBytes() const
{
    // The same example gives (14 * 8 + 2 * 28) * 128 = 21504 bytes. The sum is 64-bit because the
    // largest frame, 65535 on each side, passes 8 billion bytes with a single component.
    qint64 total = 0;
    componentBlocks(*this, true, [&total](qint64 wide, qint64 high) { total += wide * high * 64 * 2; });
    return total;
}

namespace {

std::atomic_int gWalks { 0 };

} // namespace

std::optional<Layout> read(const QByteArray& data)
{
    // Counted before the walk, so data that turns out to be no JPEG counts too.
    ++gWalks;
    return Walk(data).run();
}

int walkCount()
{
    return gWalks.load();
}

} // namespace tellora::jpeg_layout
