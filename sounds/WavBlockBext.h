#pragma once

#include "sounds/HeaderTags.h"
#include "sounds/SoundsExport.h"
#include "sounds/WavBlock.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <array>
#include <span>
#include <vector>

namespace tellora {

// The broadcast-extension chunk ("bext") in which a WAV file keeps the sound's metadata: the
// title in Description, the speaker in Originator, and privacy and skin in the program's own
// line of the coding history ("A=PCM,F=22050,W=16,M=mono,T=encoder:Tellora;" followed by
// "private;" and "skin:" with 32 hex digits). Every other field and every other coding-history
// line is written back as it was read.
//
// Content layout (offsets from the start of the content, little-endian, texts zero-padded):
// 0 Description (256), 256 Originator (32), 288 OriginatorReference (32), 320 OriginationDate (10),
// 330 OriginationTime (8), 338 TimeReference low and high (4 + 4), 346 Version (2),
// 348 reserved (254), 602 CodingHistory up to the chunk's end.
class TELLORA_SOUNDS_EXPORT WavBlockBext : public WavBlock {
public:
    static constexpr std::uint32_t kFixedSize = 602;
    // The token that marks the program's own coding-history line.
    static constexpr const char* kSystemToken = ",T=encoder:Tellora;";

    // A chunk of that content size, not private and without skin; all fields empty.
    explicit WavBlockBext(std::uint32_t size);

    // Needs a chunk of at least the fixed 602 bytes; callers skip smaller ones. A coding history
    // whose skin value has 32 characters that are not a GUID throws EConvertError.
    void read(WavFileStream& stream) override;
    // Always the chunk's own size: texts longer than their field are cut, and a coding history
    // longer than the chunk leaves lines out.
    void write(WavFileStream& stream) override;

    // The content size that holds the whole coding history.
    std::uint32_t neededSize() const { return kFixedSize + static_cast<std::uint32_t>(CodingHistory.size()); }
    // Gives the chunk a new size, for a chunk that is rewritten larger.
    void resize(std::uint32_t size) { fChunk.Size = size; }

    // Title and speaker are cut to their fields at a UTF-8 character boundary; description and
    // transcript are not kept in this chunk.
    void setHeaderTags(const HeaderTags& tags);
    HeaderTags getHeaderTags() const;

    // The content as the chunk holds it, and back (the same as read and write, on bytes).
    std::vector<std::uint8_t> contentBytes() const;
    void parseContent(std::span<const std::uint8_t> content);

    const QByteArray& description() const { return Description; }
    const QByteArray& originator() const { return Originator; }
    const QByteArray& codingHistory() const { return CodingHistory; }
    bool isPrivate() const { return fPrivat; }
    const QUuid& skinId() const { return fSkinId; }

    // Text split as the coding history's lines are: CR, LF or CR LF end a line, a final line
    // break adds no empty line, and an empty text has no lines.
    static QList<QByteArray> splitLines(const QByteArray& text);
    // The program's coding-history line for that privacy and skin.
    static QByteArray systemLine(bool isPrivate, const QUuid& skinId);

private:
    void parseCodingHistory();

    QByteArray Description;
    QByteArray Originator;
    QByteArray OriginatorReference;
    QByteArray OriginationDate;
    QByteArray OriginationTime;
    std::uint32_t TimeReferenceLow = 0;
    std::uint32_t TimeReferenceHigh = 0;
    std::uint16_t Version = 0;
    std::array<std::uint8_t, 254> Reserved {};
    QByteArray CodingHistory;
    bool fPrivat = false;
    QUuid fSkinId;
};

} // namespace tellora
