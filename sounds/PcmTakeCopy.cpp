/*
 * Copies the PCM audio of a WAV take into a fresh WAV file with a newly built header. findPcm
 * locates the format block and the audio and records them in a PcmLayout; headerFor turns that
 * layout into the new header, and copyPcmTake writes the header and then the audio in blocks.
 * pcmTakeBytes uses the same search, so the size it gives is the size a copy would have. Other
 * chunks of the source are not carried over.
 */
#include "sounds/PcmTakeCopy.h"

#include "common/Translation.h"
#include "platform/files/WholeFileCommit.h"
#include "platform/riff/LittleEndian.h"
#include "platform/riff/RiffChunkWalker.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tellora {

namespace {

namespace le = platform::riff::le;

// Payload of the bext chunk without its 8-byte chunk header. The number is even, so no pad byte
// has to follow the chunk.
constexpr std::uint32_t kBextSize = 802;
constexpr std::uint16_t kPcm = 1;
// A format block is never longer than this in a file of ours.
constexpr std::uint32_t kMaxFormat = 256;

// format is the payload of the source's format chunk, written out again unchanged; audioStart is a
// byte offset from the start of the source file.
struct PcmLayout {
    std::vector<std::uint8_t> format;
    std::uint64_t audioStart = 0;
    std::uint64_t audioSize = 0;
};

// Finds the format and the audio of a WAV file, trusting only what is there: the chunks are
// walked from the start whatever the RIFF size says, and a data size that is 0 or runs past the
// end of the file (a header its writer never completed) gives the audio up to the end.
bool findPcm(const platform::riff::FileSource& source, PcmLayout& layout)
{
    std::array<std::uint8_t, 12> head {};
    if (source.size() < 12 || source.readAt(0, head) != 0 || std::memcmp(head.data(), "RIFF", 4) != 0
        || std::memcmp(head.data() + 8, "WAVE", 4) != 0)
        return false;
    std::uint64_t at = 12;
    while (at + 8 <= source.size()) {
        std::array<std::uint8_t, 8> chunk {};
        if (source.readAt(at, chunk) != 0)
            return false;
        const std::uint32_t size = le::get32(chunk, 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            // The lower bound guarantees the fields read later at offsets 0 and 12; the upper one
            // keeps a damaged size from causing a huge allocation.
            if (size < 16 || size > kMaxFormat || at + 8 + size > source.size())
                return false;
            layout.format.resize(size);
            if (source.readAt(at + 8, layout.format) != 0)
                return false;
        } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
            // The format must come before the audio, because the block size is needed to cut the
            // audio to whole blocks.
            if (layout.format.empty() || le::get16(layout.format, 0) != kPcm)
                return false;
            const std::uint16_t blockAlign = le::get16(layout.format, 12);
            // A zero here would make the remainder below a division by zero.
            if (blockAlign == 0)
                return false;
            layout.audioStart = at + 8;
            const std::uint64_t available = source.size() - layout.audioStart;
            std::uint64_t audio = size;
            std::array<std::uint8_t, 4> next {};
            // A completed file whose old audio behind a rewind became JUNK keeps its data size.
            const bool completed = size > 0 && size + 8 <= available
                && source.readAt(layout.audioStart + size, next) == 0
                && std::memcmp(next.data(), "JUNK", 4) == 0;
            if (!completed)
                audio = available;
            // Drops an incomplete last block: 1003 bytes with a block size of 4 become 1000.
            audio -= audio % blockAlign;
            // Leaves room below the 32-bit limit for the header: headerFor adds at most 1086 bytes
            // to this size, so the RIFF size cannot wrap.
            layout.audioSize = std::min<std::uint64_t>(audio, 0xFFFF0000u);
            return true;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: size 5 moves on
        // by 8 + 5 + 1 = 14. The sum is 64 bits wide, so a huge size ends the loop instead of
        // wrapping backwards.
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1u);
    }
    return false;
}

QByteArray headerFor(const PcmLayout& layout)
{
    QByteArray header;
    const auto tag = [&](const char* name) { header.append(name, 4); };
    const auto u32 = [&](std::uint32_t value) {
        std::uint8_t bytes[4];
        le::set32(bytes, 0, value);
        header.append(reinterpret_cast<const char*>(bytes), 4);
    };
    const auto formatSize = static_cast<std::uint32_t>(layout.format.size());
    const auto audioSize = static_cast<std::uint32_t>(layout.audioSize);
    tag("RIFF");
    // Counts everything after the RIFF size field itself. A 16-byte format and 1000 bytes of audio
    // give 4 + 8 + 802 + 8 + 16 + 0 + 8 + 1000 = 1846.
    u32(4 + 8 + kBextSize + 8 + formatSize + (formatSize & 1u) + 8 + audioSize);
    tag("WAVE");
    tag("bext");
    u32(kBextSize);
    header.append(static_cast<int>(kBextSize), '\0');
    tag("fmt ");
    u32(formatSize);
    header.append(reinterpret_cast<const char*>(layout.format.data()), static_cast<int>(formatSize));
    // The pad byte is counted in the RIFF size but not in the format chunk's own size.
    if (formatSize & 1u)
        header.append('\0');
    tag("data");
    u32(audioSize);
    return header;
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

// Gives 0 alike for a file that cannot be opened, one without usable PCM and one with no audio,
// which are the cases copyPcmTake refuses.
std::uint64_t pcmTakeBytes(const QString& source)
{
    platform::riff::FileSource in;
    PcmLayout layout;
    if (in.open(QFile::encodeName(source).constData()) != 0 || !findPcm(in, layout))
        return 0;
    return layout.audioSize;
}

bool copyPcmTake(const QString& source, const QString& target, bool replace, QString* error)
{
    platform::riff::FileSource in;
    if (const int rc = in.open(QFile::encodeName(source).constData()); rc != 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(rc)));
    PcmLayout layout;
    if (!findPcm(in, layout) || layout.audioSize == 0)
        return fail(error, translate("no recorded sound in ") + source);
    if (!replace && QFileInfo::exists(target))
        return fail(error, translate("the file exists: ") + target);
    // QSaveFile writes to a temporary file and discards it unless committed, so an early return
    // below leaves an existing target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, out.errorString());
    const QByteArray header = headerFor(layout);
    if (out.write(header) != header.size())
        return fail(error, out.errorString());
    std::vector<std::uint8_t> block(1 << 20);
    for (std::uint64_t done = 0; done < layout.audioSize;) {
        // The last block is shorter: 2500000 bytes go as 1048576, 1048576 and 402848.
        const std::size_t n
            = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), layout.audioSize - done));
        if (in.readAt(layout.audioStart + done, std::span(block.data(), n)) != 0)
            return fail(error, translate("cannot read ") + source);
        if (out.write(reinterpret_cast<const char*>(block.data()), static_cast<qint64>(n))
            != static_cast<qint64>(n))
            return fail(error, out.errorString());
        done += n;
    }
    // Only this step puts the copy in the target's place, so it must come after the last block is
    // written.
    QString reason;
    if (!platform::files::commitWhole(out, &reason))
        return fail(error, reason);
    return true;
}

} // namespace tellora
