/*
 * Gathers tags as bytes and puts the movie header before them on request. add appends to fTagBytes
 * and counts frames until an End tag closes the list; bytes builds the header and body from that
 * state without changing it, and save writes the result to disk.
 */
#include "platform/swf/SwfMovieWriter.h"

#include "platform/files/WholeFileCommit.h"
#include "platform/riff/LittleEndian.h"
#include "platform/swf/SwfBitWriter.h"

#include <QSaveFile>
#include <QString>
#include <cmath>
#include <stdexcept>
#include <zlib.h>

namespace platform::swf {

namespace le = platform::riff::le;

SwfMovieWriter::SwfMovieWriter(const SwfRect& stage, double frameRate, std::uint8_t version)
    : fStage(stage)
    , fRate(rateField(frameRate))
    , fVersion(version)
{
}

std::uint16_t SwfMovieWriter::rateField(double frameRate)
{
    // 29.97 becomes 7672.32, stored as 7672.
    const double fixed = std::round(frameRate * 256.0);
    // Written as a negated range test so that NaN is refused too.
    if (!(fixed >= 0 && fixed <= 0xFFFF))
        throw std::out_of_range("SWF frame rate out of range");
    return static_cast<std::uint16_t>(fixed);
}

void SwfMovieWriter::add(SwfTag tag)
{
    if (fEnded)
        throw std::logic_error("SWF movie already ended");
    if (tag.code == kTagShowFrame) {
        // The header's frame count has 16 bits.
        if (fFrames == 0xFFFF)
            throw std::length_error("too many SWF frames");
        ++fFrames;
    }
    fEnded = tag.code == kTagEnd;
    tag.appendTo(fTagBytes);
}

std::vector<std::uint8_t> SwfMovieWriter::bytes(bool compressed) const
{
    SwfBitWriter body;
    body.writeRect(fStage);
    body.writeU16(fRate);
    body.writeU16(static_cast<std::uint16_t>(fFrames));
    std::vector<std::uint8_t> rest = body.bytes();
    rest.insert(rest.end(), fTagBytes.begin(), fTagBytes.end());
    // The End tag goes into this copy, so more tags can still be added after a call.
    if (!fEnded)
        SwfTag { kTagEnd, {} }.appendTo(rest);

    // The eight bytes are the signature, the version and this length field. The length is taken
    // before deflating, because the field states the uncompressed size.
    const std::uint64_t length = 8 + rest.size();
    if (length > 0xFFFFFFFFu)
        throw std::length_error("SWF movie too long");
    std::vector<std::uint8_t> out { static_cast<std::uint8_t>(compressed ? 'C' : 'F'), 'W', 'S', fVersion };
    le::put32(out, static_cast<std::uint32_t>(length));
    if (compressed)
        rest = deflate(rest);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<std::uint8_t> SwfMovieWriter::deflate(const std::vector<std::uint8_t>& data)
{
    // compressBound gives the worst case, so the buffer suffices; compress2 then replaces size
    // with the length really used.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        throw std::runtime_error("compressing the movie failed");
    out.resize(size);
    return out;
}

void SwfMovieWriter::save(const std::string& path, bool compressed) const
{
    // The movie is built before the file is touched, so an error in building it leaves the target
    // alone.
    const auto data = bytes(compressed);
    QSaveFile file(QString::fromStdString(path));
    QString reason;
    const QByteArrayView whole(
        reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    if (!platform::files::saveWhole(file, whole, &reason))
        throw std::runtime_error("cannot write " + path + ": " + reason.toStdString());
}

} // namespace platform::swf
