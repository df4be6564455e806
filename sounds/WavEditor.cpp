/*
 * Reads format, duration, data position and tags of a WAV file and rewrites its bext chunk.
 * Reading rests on walkChunks, which clears the figures of the previous walk and fills them again
 * as the chunks pass; scanChunks and seekFirstData build on it. Updating tags uses the shorter
 * walk of findBextChunk, which leaves the stream at the chunk's header, and then either overwrites
 * the chunk or has growBextChunk make room. A channel count of zero means that no format is known.
 */
#include "sounds/WavEditor.h"

#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "platform/riff/LittleEndian.h"
#include "platform/riff/RiffChunkWalker.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/WavFileStream.h"

#include <QFileInfo>
#include <QStringList>
#include <cstring>

namespace tellora {

namespace riff = platform::riff;

namespace {

constexpr std::uint32_t kPcmFormatSize = 16;

[[noreturn]] void notAWaveFile()
{
    throw Exception(QStringLiteral("Not a valid wave file"));
}

// The walk could not read the file, or found no RIFF/WAVE form.
void checkWalk(const riff::RiffChunkWalker& walker, const QString& path)
{
    if (walker.error() == riff::RiffError::ReadFailed)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(walker.systemError()))));
    if (walker.error() == riff::RiffError::NotRiff)
        notAWaveFile();
}

riff::RiffChunkWalker waveForm(WavFileStream& stream)
{
    riff::RiffChunkWalker walker = riff::RiffChunkWalker::form(stream, "WAVE");
    checkWalk(walker, stream.path());
    return walker;
}

std::uint32_t idOf(const riff::RiffChunk& chunk)
{
    std::uint32_t id = 0;
    std::memcpy(&id, chunk.id.data(), 4);
    return id; // little-endian hosts only, as the rest of the media code
}

} // namespace

WavEditor::WavEditor(IFileInfoPtr source)
    : fSource(std::move(source))
{
}

WavEditor::~WavEditor() = default;

QString WavEditor::sourcePath() const
{
    // Methods that open the file get its path here, so an editor without a source fails before a
    // stream is made.
    if (!fSource)
        throw EInvalidPointer(QStringLiteral("No file specified"));
    return fSource->FullName();
}

void WavEditor::clearWalkState()
{
    // fWaveFormat and fFormatInfo lose only their channel count, which is enough to mark them
    // unknown; their other fields keep old values until the next fmt chunk is read.
    fDuration = 0;
    fDataTotal = 0;
    fLastDataBlockStart = 0;
    fLastDataBlockSize = 0;
    fWaveFormat.channels = 0;
    fFormatInfo.Channels = 0;
}

void WavEditor::readFormatChunk(WavFileStream& stream, const riff::RiffChunk& chunk)
{
    // The six fields take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. A longer fmt chunk is accepted and its
    // extension ignored.
    std::uint8_t bytes[kPcmFormatSize];
    if (chunk.cut() || chunk.size < kPcmFormatSize || stream.readAt(chunk.dataOffset, bytes) != 0)
        notAWaveFile();
    riff::le::Reader in(bytes);
    media::WaveFormat format;
    format.formatTag = in.u16();
    format.channels = in.u16();
    format.samplesPerSec = in.u32();
    format.avgBytesPerSec = in.u32();
    format.blockAlign = in.u16();
    format.bitsPerSample = in.u16();
    // The duration divides by these three.
    if (format.channels == 0 || format.samplesPerSec == 0 || format.bitsPerSample == 0)
        notAWaveFile();
    // Both copies are set only after the checks, so a rejected format leaves the channel count at
    // zero.
    fWaveFormat = format;
    fFormatInfo = SoundFormatInfo { format.formatTag, format.channels,
        static_cast<std::int32_t>(format.samplesPerSec), format.bitsPerSample };
}

void WavEditor::readBextChunk(WavFileStream& stream, const riff::RiffChunk& chunk)
{
    // The block gets the declared size, since that is what its header must hold when written back;
    // its read limits itself to what the file has.
    auto bext = std::make_unique<WavBlockBext>(chunk.declaredSize);
    stream.seek(chunk.dataOffset);
    bext->read(stream);
    fTags = bext->getHeaderTags();
    // Stored only now, so a read that throws leaves the former block in place.
    fBext = std::move(bext);
}

namespace {

// A bext chunk whose fixed fields are all in the file and that is small enough to be held in
// memory whole (a coding history of a megabyte is no longer metadata); any other is stepped over
// like a chunk we do not know.
bool isUsableBext(const riff::RiffChunk& chunk)
{
    constexpr std::uint64_t kMaxBextSize = 1 << 20;
    // The limit applies to the declared size because a rewrite pads the content out to it.
    return chunk.is("bext") && chunk.size >= WavBlockBext::kFixedSize && chunk.declaredSize <= kMaxBextSize;
}

} // namespace

// Takes in the chunks in file order. With stopAtData it returns the first data chunk, which the
// visitor does not see; otherwise it runs to the end and returns nothing. The visitor is called
// after a chunk has been taken in, so it can already use the format or tags that chunk brought.
std::optional<riff::RiffChunk> WavEditor::walkChunks(
    WavFileStream& stream, bool stopAtData, const ChunkVisitor& visit)
{
    clearWalkState();
    riff::RiffChunkWalker walker = waveForm(stream);
    // The RIFF size leaves out its own eight header bytes: a declared 36 means a file of 44.
    fFileSize = walker.formChunk().declaredSize + 8;
    // The first bext chunk holds the tags, as updateBextHeader writes them: a later one is
    // stepped over.
    bool bextRead = false;
    while (const auto chunk = walker.next()) {
        if (chunk->is("fmt "))
            readFormatChunk(stream, *chunk);
        else if (chunk->is("data")) {
            // Samples whose format is not known yet cannot be edited.
            if (stopAtData && fWaveFormat.channels == 0)
                notAWaveFile();
            // With several data chunks the start and size end up being those of the last one,
            // while fDataTotal adds them all up for the duration.
            fLastDataBlockStart = chunk->headerOffset;
            fLastDataBlockSize = static_cast<std::uint32_t>(chunk->size);
            fDataTotal += chunk->size;
            if (stopAtData)
                return chunk;
        } else if (isUsableBext(*chunk) && !bextRead) {
            readBextChunk(stream, *chunk);
            bextRead = true;
        }
        if (visit)
            visit(*chunk);
    }
    // next() yields nothing both at the end and after a failed read, so the error has to be looked
    // at once the loop is over.
    checkWalk(walker, stream.path());
    return std::nullopt;
}

void WavEditor::scanChunks(WavFileStream& stream, const ChunkVisitor& visit)
{
    // The full walk accepts a file without a fmt chunk; it is refused below, before
    // computeDuration would divide by zero.
    walkChunks(stream, false, visit);
    if (fWaveFormat.channels == 0)
        notAWaveFile();
    computeDuration();
}

void WavEditor::computeDuration()
{
    // A recording cut short may end inside a sample: only whole frames are sound.
    std::uint64_t total = fDataTotal;
    // Bits are rounded up to whole bytes, so a 12-bit sample takes two. For 16-bit stereo a frame
    // is 4 bytes, and a total of 1003 counts as 1000.
    const std::uint64_t frame = std::uint64_t(fWaveFormat.channels) * ((fWaveFormat.bitsPerSample + 7u) / 8u);
    if (fWaveFormat.formatTag == media::WAVE_FORMAT_PCM)
        total -= total % frame;
    // The duration is in units of 100 ns. For 22050 Hz mono with 16 bits, 44100 bytes give 44100 *
    // 10,000,000 * 8 / 352,800 = 10,000,000, one second. Multiplying first keeps the fraction of a
    // second.
    const unsigned __int128 units = static_cast<unsigned __int128>(total) * 10'000'000u * 8u;
    const unsigned __int128 perSecond = static_cast<unsigned __int128>(fWaveFormat.channels)
        * fWaveFormat.samplesPerSec * fWaveFormat.bitsPerSample;
    fDuration = static_cast<std::int64_t>(units / perSecond);
}

std::uint32_t WavEditor::seekFirstData(WavFileStream& stream)
{
    // A result of 0 means no data chunk or an empty one; only when a chunk was found does the
    // stream stand at its samples.
    const auto data = walkChunks(stream, true);
    if (!data)
        return 0;
    stream.seek(data->dataOffset);
    return fLastDataBlockSize;
}

bool WavEditor::findBextChunk(WavFileStream& stream)
{
    // A walk of its own, because updating tags needs neither fmt nor data: it ends at the first
    // bext chunk that can be rewritten and leaves the data figures alone.
    riff::RiffChunkWalker walker = waveForm(stream);
    fFileSize = walker.formChunk().declaredSize + 8;
    while (const auto chunk = walker.next()) {
        // A chunk cut short by the end of the file is never written back: that would grow it.
        if (isUsableBext(*chunk) && !chunk->cut()) {
            readBextChunk(stream, *chunk);
            // Reading the block moved the stream past the header; both write and growBextChunk
            // expect it to stand at the header.
            stream.seek(chunk->headerOffset);
            return true;
        }
    }
    checkWalk(walker, stream.path());
    return false;
}

void WavEditor::readHeader()
{
    WavFileStream stream(sourcePath(), WavFileStream::Access::Read);
    scanChunks(stream);
}

bool WavEditor::updateBextHeader(const HeaderTags& tags)
{
    const QString path = sourcePath();
    // The format is read again by whoever needs it next.
    fWaveFormat.channels = 0;
    fFormatInfo.Channels = 0;
    WavFileStream stream(path, WavFileStream::Access::ReadWrite);
    if (!findBextChunk(stream))
        throw Exception(translate("%1 cannot carry a title, a speaker or a skin: it is a WAV file "
                                  "without the bext block in which they are kept.")
                            .arg(QFileInfo(path).fileName()));
    // Must come before the size comparison, since the new system line changes the length of the
    // history.
    fBext->setHeaderTags(tags);
    // These are the tags as given; the chunk may hold a shorter title and speaker, cut to their
    // fields.
    fTags = tags;
    if (fBext->neededSize() > fBext->chunk().Size)
        growBextChunk(stream);
    else
        fBext->write(stream);
    return true;
}

void WavEditor::growBextChunk(WavFileStream& stream)
{
    // The tags do not fit the chunk (a plain Broadcast-WAV chunk without coding history, or one
    // whose history fills it): cutting the history would lose the privacy flag and the skin,
    // which ride on its last line. The chunk grows instead and what follows it moves up. As when
    // appending, the space is taken first, so a full disk shows before any byte has changed, and
    // a failure while moving puts everything back.
    const std::uint64_t header = stream.position();
    const std::uint32_t oldSize = fBext->chunk().Size;
    const std::uint64_t oldLength = stream.size();
    // The end covers the 8 header bytes, the content and the pad byte of an odd size: a header at
    // 36 with size 603 ends at 648. The minimum covers a last chunk whose pad byte is absent from
    // the file.
    const std::uint64_t oldEnd = std::min(oldLength, header + 8 + oldSize + (oldSize & 1));
    // Rounded up to even, so no separate pad byte is needed: 659 becomes 660 and contentBytes
    // fills the extra byte with zero.
    const std::uint32_t newSize = fBext->neededSize() + (fBext->neededSize() & 1);
    const std::uint64_t newEnd = header + 8 + newSize;
    const std::uint64_t trailing = oldLength - oldEnd;
    const std::uint64_t newLength = newEnd + trailing;
    // The RIFF size is a 32-bit field holding the length less 8, which sets the largest length it
    // can express.
    if (newLength > 0xFFFFFFFFull + 8)
        throw EInOutError(
            QStringLiteral("Cannot write file \"%1\". The tags would make it too large").arg(stream.path()));
    // The old chunk, pad byte included, and the old RIFF size are saved before anything is
    // changed; the undo below writes them back.
    std::vector<std::uint8_t> oldChunk(static_cast<std::size_t>(oldEnd - header));
    std::uint8_t oldRiffSize[4];
    if (stream.readSome(header, oldChunk) != oldChunk.size() || stream.readSome(4, oldRiffSize) != 4)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\"").arg(stream.path()));

    stream.reserve(newLength);
    try {
        // What follows the chunk has to move before the larger chunk is written, or its first
        // bytes would be overwritten.
        stream.moveBytes(oldEnd, newEnd, trailing);
        // write takes both the header's size and the room for the history from the chunk, so the
        // new size must be set first.
        fBext->resize(newSize);
        stream.seek(header);
        fBext->write(stream);
        stream.writeU32At(4, static_cast<std::uint32_t>(newLength - 8));
    } catch (...) {
        try {
            stream.moveBytes(newEnd, oldEnd, trailing);
            stream.seek(header);
            stream.write(oldChunk);
            stream.seek(4);
            stream.write(oldRiffSize);
            // Truncating comes last: until it has been moved back, the trailing part reaches
            // beyond the old length and would be cut off.
            stream.truncate(oldLength);
        } catch (...) {
        }
        // The caller gets the failure that stopped the write; one raised during the undo is
        // swallowed above so that it cannot replace it.
        throw;
    }
    fFileSize = static_cast<std::uint32_t>(newLength);
}

// Tells how many source samples go into one destination sample, or -1 when the pair is not
// supported. 1 means the samples match as they are; 44100 Hz stereo to 22050 Hz mono gives 4, two
// channels times two for the rate.
int WavEditor::conversionStep(const media::WaveFormat& dest, const media::WaveFormat& src)
{
    if (dest.formatTag != media::WAVE_FORMAT_PCM || src.formatTag != media::WAVE_FORMAT_PCM
        || dest.bitsPerSample != 16 || src.bitsPerSample != 16)
        return -1;
    if (dest.channels == src.channels && dest.samplesPerSec == src.samplesPerSec)
        return 1;
    if (dest.channels == 1 && src.channels == 2 && dest.samplesPerSec == src.samplesPerSec)
        return 2;
    if (dest.channels == src.channels && dest.samplesPerSec == 22050 && src.samplesPerSec == 44100)
        return 2;
    if (dest.channels == 1 && dest.samplesPerSec == 22050 && src.channels == 2 && src.samplesPerSec == 44100)
        return 4;
    return -1;
}

QString WavEditor::waveSubTypeName(std::uint16_t formatTag)
{
    switch (formatTag) {
    case 1:
        return QStringLiteral("PCM/uncompressed");
    case 2:
        return QStringLiteral("Microsoft ADPCM");
    case 6:
        return QStringLiteral("ITU G.711 a-law");
    case 7:
        return QString::fromUtf8("ITU G.711 \u00b5-law");
    case 17:
        return QStringLiteral("IMA ADPCM");
    case 22:
        return QStringLiteral("ITU G.723 ADPCM (Yamaha)");
    case 49:
        return QStringLiteral("GSM 6.10");
    case 64:
        return QStringLiteral("ITU G.721 ADPCM");
    case 80:
        return QStringLiteral("MPEG");
    case 65535:
        return QStringLiteral("Experimental");
    default:
        return QStringLiteral("Unknown");
    }
}

QString WavEditor::getWaveSubType() const
{
    return waveSubTypeName(fWaveFormat.formatTag);
}

QString WavEditor::formatToString() const
{
    QString channels;
    if (fWaveFormat.channels == 1)
        channels = QStringLiteral("mono ");
    else if (fWaveFormat.channels == 2)
        channels = QStringLiteral("stereo ");
    else
        channels = QStringLiteral("%1 channels ").arg(fWaveFormat.channels);
    // Gives, for example, "22050Hz mono PCM/uncompressed"; the channel text brings its own
    // trailing blank.
    return QStringLiteral("%1Hz ").arg(fWaveFormat.samplesPerSec) + channels + getWaveSubType();
}

int WavEditor::getBytesPerSecond() const
{
    // Worked out from the sample layout, not taken from avgBytesPerSec: 2 channels * 44100 * 16 /
    // 8 = 176400. The product is formed in 64 bits before the division.
    return static_cast<int>(
        std::uint64_t(fWaveFormat.channels) * fWaveFormat.samplesPerSec * fWaveFormat.bitsPerSample / 8);
}

bool WavEditor::isPcmUncompressed() const
{
    // The tag outlives clearWalkState, so this answers for the last format read.
    return fWaveFormat.formatTag == media::WAVE_FORMAT_PCM;
}

QString WavEditor::ToString()
{
    WavFileStream stream(sourcePath(), WavFileStream::Access::Read);
    // The walk sets fBext only when it meets a usable bext chunk; without this reset an earlier
    // block would be printed for a file that has none.
    fBext.reset();
    QStringList lines;
    std::uint32_t riffSize = 0;
    {
        // The size is taken straight from bytes 4 to 7; if they cannot be read it stays 0.
        std::uint8_t header[8];
        if (stream.readAt(0, header) == 0)
            riffSize = riff::le::get32(header, 4);
    }
    lines << QStringLiteral("8: RIFF (%1)").arg(riffSize);
    // Positions are those of the content, so a fmt chunk right after the 12-byte RIFF header shows
    // as "20: fmt (16)". Identifiers outside the named four are printed as decimal words: "LIST"
    // appears as 1414744396.
    scanChunks(stream, [&](const riff::RiffChunk& chunk) {
        const QString at = QString::number(chunk.dataOffset);
        const QString size = QString::number(chunk.declaredSize);
        if (chunk.is("fmt ")) {
            lines << at + QStringLiteral(": fmt (") + size + u')';
            lines << QStringLiteral("   ") + formatToString();
        } else if (chunk.is("data") || chunk.is("bext") || chunk.is("JUNK"))
            lines << at + QStringLiteral(": ") + chunkIdText(idOf(chunk)) + QStringLiteral(" (") + size
                    + u')';
        else
            lines << at + QStringLiteral(": ") + QString::number(idOf(chunk)) + QStringLiteral(" (") + size
                    + u')';
    });
    QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Tag lines follow the chunk list only if the scan read a bext block.
    if (fBext) {
        text += fBext->ToString() + QStringLiteral(":\r\n");
        text
            += QStringLiteral("speaker=") + QString::fromLatin1(fBext->originator()) + QStringLiteral("\r\n");
        text += QStringLiteral("Title=") + QString::fromLatin1(fBext->description()) + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace tellora
