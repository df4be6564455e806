/*
 * Translates the bext chunk between its bytes and the tags the program uses. Parsing cuts the
 * content into fixed fields and a coding history, then takes privacy and skin from the first
 * history line that holds the system token. Setting tags rewrites that line but leaves the chunk's
 * size alone, so a caller must compare neededSize with the chunk and resize it before write, or
 * the end of the history is cut off.
 */
#include "sounds/WavBlockBext.h"

#include "common/SystemUtils.h"
#include "platform/riff/LittleEndian.h"
#include "sounds/WavFileStream.h"

#include <algorithm>
#include <stdexcept>

namespace tellora {

namespace le = platform::riff::le;

namespace {

constexpr std::size_t kDescriptionWidth = 256;
constexpr std::size_t kOriginatorWidth = 32;
constexpr std::size_t kReferenceWidth = 32;
constexpr std::size_t kDateWidth = 10;
constexpr std::size_t kTimeWidth = 8;
constexpr int kSkinDigits = 32;

const QByteArray kLineStart = "A=PCM,F=22050,W=16,M=mono";
const QByteArray kPrivate = "private;";
const QByteArray kSkin = "skin:";

// A text field's bytes: up to the first zero byte.
QByteArray textField(std::span<const std::uint8_t> bytes)
{
    // A field that fills its whole width has no zero byte; find then returns the end and all of it
    // is taken, as with a ten-character date.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin());
}

// The bytes followed by zeros up to the width, or their first `width` bytes.
void putText(std::vector<std::uint8_t>& out, const QByteArray& text, std::size_t width)
{
    // Exactly `width` bytes are added either way, which keeps every later field at its offset.
    const std::size_t n = std::min<std::size_t>(width, static_cast<std::size_t>(text.size()));
    out.insert(out.end(), text.constData(), text.constData() + n);
    out.insert(out.end(), width - n, 0);
}

// UTF-8 of the text, cut to at most `width` bytes without splitting a character.
QByteArray utf8Cut(const QString& text, std::size_t width)
{
    QByteArray bytes = text.toUtf8();
    if (static_cast<std::size_t>(bytes.size()) <= width)
        return bytes;
    // bytes[n] is the first byte to be dropped. While it is a continuation byte the cut lies
    // inside a character, so n steps back to the lead byte: with width 32 and a two-byte character
    // at 31 and 32, n becomes 31.
    qsizetype n = static_cast<qsizetype>(width);
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    bytes.truncate(n);
    return bytes;
}

} // namespace

WavBlockBext::WavBlockBext(std::uint32_t size)
    : WavBlock(size)
{
    fChunk.Id = chunkId("bext");
}

QList<QByteArray> WavBlockBext::splitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break, so "a\r\n\r\nb" gives "a", an empty line and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray WavBlockBext::systemLine(bool isPrivate, const QUuid& skinId)
{
    // A private sound without skin gives "A=PCM,F=22050,W=16,M=mono,T=encoder:Tellora;private;".
    QByteArray line = kLineStart + kSystemToken;
    if (isPrivate)
        line += kPrivate;
    if (!isNullGuid(skinId))
        line += kSkin + guidToCompactText(skinId).toLatin1();
    return line;
}

void WavBlockBext::parseContent(std::span<const std::uint8_t> content)
{
    if (content.size() < kFixedSize)
        throw std::invalid_argument("bext content shorter than its fixed fields");
    // The reader moves on with each call, so the fields must be taken in layout order; their
    // widths add up to the 602 bytes checked above.
    le::Reader in(content);
    Description = textField(in.bytes(kDescriptionWidth));
    Originator = textField(in.bytes(kOriginatorWidth));
    OriginatorReference = textField(in.bytes(kReferenceWidth));
    OriginationDate = textField(in.bytes(kDateWidth));
    OriginationTime = textField(in.bytes(kTimeWidth));
    TimeReferenceLow = in.u32();
    TimeReferenceHigh = in.u32();
    Version = in.u16();
    const auto reserved = in.bytes(Reserved.size());
    std::copy(reserved.begin(), reserved.end(), Reserved.begin());
    CodingHistory = textField(content.subspan(kFixedSize));
    parseCodingHistory();
}

void WavBlockBext::parseCodingHistory()
{
    // Reset first, so that a history without the program's line leaves no flags from an earlier
    // parse.
    fPrivat = false;
    fSkinId = QUuid();
    for (const QByteArray& line : splitLines(CodingHistory)) {
        const qsizetype token = line.indexOf(kSystemToken);
        if (token < 0)
            continue;
        const QByteArray rest = line.mid(token + qstrlen(kSystemToken));
        fPrivat = rest.contains(kPrivate);
        const qsizetype skin = rest.indexOf(kSkin);
        if (skin >= 0) {
            const QByteArray digits = rest.mid(skin + kSkin.size(), kSkinDigits);
            // A value cut short by the end of the line leaves the skin null instead of reaching
            // guidFromText.
            if (digits.size() == kSkinDigits)
                fSkinId = guidFromText(QString::fromLatin1(digits));
        }
        // The first line with the token decides; setHeaderTags replaces that same line.
        return;
    }
}

void WavBlockBext::read(WavFileStream& stream)
{
    // A damaged size may claim more than the file holds: read only what is there.
    const std::uint64_t available = stream.size() > stream.position() ? stream.size() - stream.position() : 0;
    std::vector<std::uint8_t> content(
        static_cast<std::size_t>(std::min<std::uint64_t>(fChunk.Size, available)));
    // A short read shrinks the buffer, so the size check below counts only bytes that were read.
    content.resize(stream.read(content));
    if (content.size() < kFixedSize)
        throw std::invalid_argument("bext chunk shorter than its fixed fields");
    parseContent(content);
}

std::vector<std::uint8_t> WavBlockBext::contentBytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(std::max<std::size_t>(fChunk.Size, kFixedSize));
    putText(out, Description, kDescriptionWidth);
    putText(out, Originator, kOriginatorWidth);
    putText(out, OriginatorReference, kReferenceWidth);
    putText(out, OriginationDate, kDateWidth);
    putText(out, OriginationTime, kTimeWidth);
    le::put32(out, TimeReferenceLow);
    le::put32(out, TimeReferenceHigh);
    le::put16(out, Version);
    out.insert(out.end(), Reserved.begin(), Reserved.end());
    // A chunk of 700 bytes has 98 for the history, padded or cut to fit. The test also keeps the
    // unsigned subtraction from wrapping.
    if (fChunk.Size > kFixedSize)
        putText(out, CodingHistory, fChunk.Size - kFixedSize);
    return out;
}

void WavBlockBext::write(WavFileStream& stream)
{
    writeHeader(stream);
    stream.write(contentBytes());
}

void WavBlockBext::setHeaderTags(const HeaderTags& tags)
{
    Description = utf8Cut(tags.Title, kDescriptionWidth);
    Originator = utf8Cut(tags.Speaker, kOriginatorWidth);
    fPrivat = tags.Privat;
    fSkinId = tags.SkinId;

    QList<QByteArray> lines = splitLines(CodingHistory);
    const QByteArray line = systemLine(fPrivat, fSkinId);
    // Replacing the line where it stands keeps the order of the other programs' lines.
    const auto own = std::find_if(
        lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains(kSystemToken); });
    if (own != lines.end())
        *own = line;
    else
        lines.append(line);
    // Each line gets CR LF again, so a history that used bare LF grows: "a\nb\n" goes from 4 to 6
    // bytes. neededSize is therefore valid only after this.
    CodingHistory.clear();
    for (const QByteArray& l : lines)
        CodingHistory += l + "\r\n";
}

HeaderTags WavBlockBext::getHeaderTags() const
{
    HeaderTags tags;
    tags.Title = QString::fromUtf8(Description);
    tags.Speaker = QString::fromUtf8(Originator);
    tags.Privat = fPrivat;
    tags.SkinId = fSkinId;
    return tags;
}

} // namespace tellora
