#include "common/ExifOrientationMark.h"

#include "common/ScaledJpegDecoder.h"
#include "common/Translation.h"

#include <cstring>
#include <vector>

namespace tellora::exif_orientation {

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;
constexpr qsizetype kEntryBytes = 12;
constexpr qsizetype kLargestSegment = 0xFFFF; // its length field counts itself
constexpr uchar kApp0 = 0xE0;
constexpr uchar kApp1 = 0xE1;

quint16 read16(const uchar* p, bool little)
{
    return little ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
}

quint32 read32(const uchar* p, bool little)
{
    return little ? quint32(p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24))
                  : quint32((quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

void put16(QByteArray& out, quint16 value, bool little)
{
    out += char(little ? value & 0xFF : value >> 8);
    out += char(little ? value >> 8 : value & 0xFF);
}

void put32(QByteArray& out, quint32 value, bool little)
{
    for (int i = 0; i < 4; ++i)
        out += char(little ? value >> (8 * i) : value >> (24 - 8 * i));
}

void write32(char* at, quint32 value, bool little)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char(little ? value >> (8 * i) : value >> (24 - 8 * i));
}

QByteArray segment(uchar marker, const QByteArray& content)
{
    const qsizetype length = content.size() + 2;
    QByteArray out;
    out += char(0xFF);
    out += char(marker);
    out += char(length >> 8);
    out += char(length & 0xFF);
    return out + content;
}

// The mark as an entry of a directory: a SHORT whose value fills the first two bytes of the
// entry's value field.
QByteArray orientationEntry(int orientation, bool little)
{
    QByteArray entry;
    put16(entry, kOrientationTag, little);
    put16(entry, kShortType, little);
    put32(entry, 1, little);
    put16(entry, quint16(orientation), little);
    put16(entry, 0, little);
    return entry;
}

// An EXIF block holding the mark alone: a TIFF header in Intel order and one directory of one
// entry, with no directory after it.
QByteArray exifWithOnlyTheMark(int orientation)
{
    QByteArray content("Exif\0\0", 6);
    content += "II";
    put16(content, 42, true);
    put32(content, 8, true);
    put16(content, 1, true);
    content += orientationEntry(orientation, true);
    put32(content, 0, true);
    return content;
}

// The content of an EXIF segment (from its "Exif" signature on) with the mark added to its first
// directory; empty, with the reason, when the block cannot be read or has no room.
QByteArray addedTo(const uchar* content, qsizetype length, int orientation, QString* error)
{
    const auto unreadable = [error] {
        if (error)
            *error = translate("its EXIF block cannot be read");
        return QByteArray();
    };
    const uchar* tiff = content + 6;
    const qsizetype tiffLength = length - 6;
    if (tiffLength < 8)
        return unreadable();
    bool little = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return unreadable();
    if (read16(tiff + 2, little) != 42)
        return unreadable();
    const quint32 directory = read32(tiff + 4, little);
    if (directory < 8 || qint64(directory) + 2 > tiffLength)
        return unreadable();
    const int count = read16(tiff + directory, little);
    const qint64 next = qint64(directory) + 2 + qint64(count) * kEntryBytes;
    if (next + 4 > tiffLength)
        return unreadable();

    // The directory again, its entries in the order of their tags with the mark among them, at
    // the end of the block on a word boundary as TIFF wants it.
    QByteArray out(reinterpret_cast<const char*>(content), length);
    if ((out.size() - 6) % 2 != 0)
        out += char(0);
    const qint64 movedTo = out.size() - 6;
    put16(out, quint16(count + 1), little);
    bool placed = false;
    for (int i = 0; i < count; ++i) {
        const uchar* entry = tiff + directory + 2 + qint64(i) * kEntryBytes;
        if (!placed && read16(entry, little) > kOrientationTag) {
            out += orientationEntry(orientation, little);
            placed = true;
        }
        out.append(reinterpret_cast<const char*>(entry), kEntryBytes);
    }
    if (!placed)
        out += orientationEntry(orientation, little);
    out.append(reinterpret_cast<const char*>(tiff + next), 4);
    if (out.size() + 2 > kLargestSegment) {
        if (error)
            *error = translate("its EXIF block is full and has no room for an orientation mark");
        return {};
    }
    write32(out.data() + 6 + 4, quint32(movedTo), little);
    return out;
}

bool isExif(const uchar* content, qsizetype length)
{
    return length >= 6 && std::memcmp(content, "Exif\0\0", 6) == 0;
}

} // namespace

std::optional<QByteArray> withOrientation(const QByteArray& jpeg, int orientation, QString* error)
{
    if (orientation < 1 || orientation > 8 || !scaled_jpeg::isJpeg(jpeg)) {
        if (error)
            *error = translate("not a JPEG picture");
        return std::nullopt;
    }
    bool little = false;
    if (const qsizetype at = scaled_jpeg::exifOrientationOffset(jpeg, &little); at >= 0) {
        QByteArray out = jpeg;
        out[at] = char(little ? orientation : 0);
        out[at + 1] = char(little ? 0 : orientation);
        return out;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    // Where a new EXIF block goes: after the start and the JFIF segments that must follow it.
    qsizetype insertAt = 2;
    bool beforeOthers = true;
    for (qsizetype at = 2; at + 4 <= size;) {
        if (bytes[at] != 0xFF)
            break;
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const qsizetype length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (length < 2 || at + 2 + length > size)
            break;
        const uchar* content = bytes + at + 4;
        if (marker == kApp1 && isExif(content, length - 2)) {
            const QByteArray added = addedTo(content, length - 2, orientation, error);
            if (added.isEmpty())
                return std::nullopt;
            return jpeg.left(at) + segment(kApp1, added) + jpeg.mid(at + 2 + length);
        }
        if (beforeOthers && marker == kApp0)
            insertAt = at + 2 + length;
        else
            beforeOthers = false;
        at += 2 + length;
    }
    return jpeg.left(insertAt) + segment(kApp1, exifWithOnlyTheMark(orientation)) + jpeg.mid(insertAt);
}

} // namespace tellora::exif_orientation
