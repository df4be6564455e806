/*
 * Turns recorded WAV takes into new WAV files, rewriting the header so that its sizes match the
 * audio found in the source. findPcm reads where the PCM audio lies, headerFor builds a header for
 * that much audio, and the audio bytes are then copied behind it unchanged. Several takes of one
 * format can be joined into one file this way. copyPcmTake adds the file handling: it writes into
 * an in-progress file, which gets the target name only once its content, owner and mode are set.
 */
#include "sounds/takes/PcmTakeCopy.h"

#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "platform/files/ByteCopy.h"
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"
#include "platform/riff/LittleEndian.h"
#include "platform/riff/RiffChunkWalker.h"
#include "sounds/WavBlockBext.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace tellora {

namespace {

namespace le = platform::riff::le;

// Enters the RIFF size, the chunk's own length and the padding of its content in headerFor, and
// these must agree.
constexpr std::uint32_t kBextSize = 802;
constexpr std::uint16_t kPcm = 1;
// A format block is never longer than this in a file of ours.
constexpr std::uint32_t kMaxFormat = 256;

// The format chunk's content is kept byte for byte, so that it can be compared between sources and
// written back as it was. audioStart is an offset in the source file; headerFor reads only the
// format and the size, so a layout covering several sources needs no start.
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
            // At least 16 bytes, so that the fields read later at offsets 0, 8 and 12 are there.
            if (size < 16 || size > kMaxFormat || at + 8 + size > source.size())
                return false;
            layout.format.resize(size);
            if (source.readAt(at + 8, layout.format) != 0)
                return false;
        } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
            // The format has to come before the data, since the audio cannot be checked or cut to
            // whole blocks without it.
            if (layout.format.empty() || le::get16(layout.format, 0) != kPcm)
                return false;
            const std::uint16_t blockAlign = le::get16(layout.format, 12);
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
            // Where the data chunk is the last thing in the file, this gives the same number as
            // its declared size.
            if (!completed)
                audio = available;
            // Drops a block cut off at the end: 1003 bytes with blocks of 4 give 1000.
            audio -= audio % blockAlign;
            // WAV sizes are 32-bit. The cap leaves 65535 bytes below their limit, and the header
            // adds at most 1086 to the RIFF size, so that sum cannot wrap.
            layout.audioSize = std::min<std::uint64_t>(audio, 0xFFFF0000u);
            return true;
        }
        // Chunks start at even offsets: one of 5 bytes moves the walk on by 8 + 5 + 1 = 14. The
        // sum is made in 64 bits, so a huge size ends the loop instead of wrapping back into the
        // file.
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1u);
    }
    return false;
}

QByteArray headerFor(const PcmLayout& layout, const QString& title)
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
    // Counts everything after this field. With a format of 16 bytes and 1000 bytes of audio it is
    // 4 + 8 + 802 + 8 + 16 + 8 + 1000 = 1846, for a file of 1854 bytes.
    u32(4 + 8 + kBextSize + 8 + formatSize + (formatSize & 1u) + 8 + audioSize);
    tag("WAVE");
    tag("bext");
    u32(kBextSize);
    WavBlockBext bext(kBextSize);
    HeaderTags tags;
    tags.Title = title;
    bext.setHeaderTags(tags);
    const std::vector<std::uint8_t> content = bext.contentBytes();
    QByteArray field(reinterpret_cast<const char*>(content.data()), static_cast<qsizetype>(content.size()));
    // Brings the content to exactly the length announced above, or the chunks behind it would not
    // be found.
    field.resize(kBextSize, '\0');
    header.append(field);
    tag("fmt ");
    u32(formatSize);
    header.append(reinterpret_cast<const char*>(layout.format.data()), static_cast<int>(formatSize));
    if (formatSize & 1u)
        header.append('\0');
    tag("data");
    u32(audioSize);
    return header;
}

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// 0 stands both for a file that cannot be read as a PCM take and for a take without audio.
std::uint64_t pcmTakeBytes(const QString& source)
{
    platform::riff::FileSource in;
    PcmLayout layout;
    if (in.open(QFile::encodeName(source).constData()) != 0 || !findPcm(in, layout))
        return 0;
    return layout.audioSize;
}

double pcmTakeSeconds(const QString& source)
{
    platform::riff::FileSource in;
    PcmLayout layout;
    if (in.open(QFile::encodeName(source).constData()) != 0 || !findPcm(in, layout))
        return 0.0;
    // Bytes per second from the format: 960000 bytes at 192000 a second make 5.0 seconds.
    const std::uint32_t byteRate = le::get32(layout.format, 8);
    return byteRate == 0 ? 0.0 : static_cast<double>(layout.audioSize) / byteRate;
}

bool writePcmTake(const QString& source, int fd, const QString& title, QString* error)
{
    return writePcmTakes(QStringList { source }, fd, title, error);
}

// Works in two passes: every source is opened and checked before the first byte goes to fd, so an
// unsuitable source leaves fd untouched. A failure while writing leaves a partial file there,
// which the caller has to discard. The audio follows in the order of sources.
bool writePcmTakes(const QStringList& sources, int fd, const QString& title, QString* error)
{
    struct Part {
        std::unique_ptr<platform::riff::FileSource> in = std::make_unique<platform::riff::FileSource>();
        PcmLayout layout;
    };
    std::vector<Part> parts;
    PcmLayout whole;
    for (const QString& source : sources) {
        Part part;
        // open hands back the error number itself, so errno is not consulted here.
        if (const int rc = part.in->open(QFile::encodeName(source).constData()); rc != 0)
            return fail(error, QString::fromLocal8Bit(std::strerror(rc)));
        if (!findPcm(*part.in, part.layout))
            return fail(error, translate("no recorded sound in ") + source);
        // A part that took in no sound (its disk filled at once) adds nothing.
        if (part.layout.audioSize == 0)
            continue;
        // The first part with sound sets the format, and the later ones must match it in every
        // byte.
        if (parts.empty())
            whole.format = part.layout.format;
        else if (part.layout.format != whole.format)
            return fail(error,
                translate("the sound of %1 is recorded in another format than that of %2")
                    .arg(source, sources.front()));
        whole.audioSize += part.layout.audioSize;
        // Checked after each addition, since the header holds the total in 32 bits.
        if (whole.audioSize > 0xFFFF0000u)
            return fail(error, translate("the parts together are longer than a WAV file can hold"));
        parts.push_back(std::move(part));
    }
    // Reached with an empty list too, or when every source was without sound.
    if (parts.empty())
        return fail(error, translate("no recorded sound in ") + sources.join(QStringLiteral(", ")));
    // The total is known by now, so the header is final and fd needs no seeking back to complete
    // it.
    const QByteArray header = headerFor(whole, title);
    if (!platform::files::writeAll(fd, reinterpret_cast<const std::uint8_t*>(header.constData()),
            static_cast<std::size_t>(header.size())))
        return fail(error, errnoText());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PcmLayout& layout = parts[i].layout;
        bool readFailed = false;
        if (!platform::files::copyBytes(
                parts[i].in->fd(), static_cast<off_t>(layout.audioStart), layout.audioSize, fd, &readFailed))
            return fail(error,
                readFailed ? translate("cannot read ") + sources[static_cast<qsizetype>(i)] : errnoText());
    }
    return true;
}

bool copyPcmTake(const QString& source, const QString& target, bool replace, QString* error)
{
    // Spares the copying when the name is already taken; a file that appears later is caught by
    // publishAs below.
    if (!replace && posix_files::entryExists(target))
        return fail(error, translate("the file exists: ") + target);
    platform::files::InProgressFile out;
    try {
        out = platform::files::InProgressFile::createBeside(QFile::encodeName(target).toStdString());
    } catch (const std::system_error& e) {
        return fail(error, QString::fromLocal8Bit(std::strerror(e.code().value())));
    }
    if (!writePcmTake(source, out.fd(), QString(), error)) {
        out.remove();
        return false;
    }
    // What was there keeps its owner and mode; a new file gets those of any new file.
    struct stat existing { };
    if (replace && ::stat(QFile::encodeName(target).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        platform::files::takeOwnerAndMode(out.fd(), existing);
    else
        ::fchmod(out.fd(), platform::files::modeOfNewFiles());
    // Owner and mode are set before this point, so the file never stands under its target name
    // with others.
    const std::error_code placed = replace ? out.replace(QFile::encodeName(target).toStdString())
                                           : out.publishAs(QFile::encodeName(target).toStdString());
    if (placed) {
        out.remove();
        return fail(error,
            placed == std::errc::file_exists ? translate("the file exists: ") + target
                                             : QString::fromLocal8Bit(placed.message().c_str()));
    }
    return true;
}

} // namespace tellora
