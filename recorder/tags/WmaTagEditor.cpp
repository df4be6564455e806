#include "WmaTagEditor.h"

#include "SkinGuid.h"
#include "TagFileRewrite.h"
#include "TagLibFiles.h"
#include "TagNames.h"
#include "TagText.h"
#include "TranscriptCoding.h"
#include "platform/wmf/AsfHeaderInfo.h"

#include <taglib/asftag.h>

namespace zavrec::tags {

namespace {

// Content-description strings carry a 16-bit byte length that includes a terminating
// zero; a longer text would wrap the length and break the header.
constexpr std::size_t kMaxContentText = (0xFFFF - 2) / 2;

TagLib::ByteVector toByteVector(const std::vector<std::uint8_t>& bytes)
{
    return TagLib::ByteVector(
        reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
}

std::vector<std::uint8_t> fromByteVector(const TagLib::ByteVector& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::u16string readTranscript(const TagLib::ASF::Tag& tag)
{
    const TagLib::ASF::AttributeList values = tag.attribute(kAttrLyrics);
    if (values.isEmpty() || values.front().type() != TagLib::ASF::Attribute::BytesType)
        return {};
    const auto entries = TranscriptCoding::decodeWmaLyrics(fromByteVector(values.front().toByteVector()));
    return entries ? TranscriptCoding::toTranscript(*entries) : std::u16string {};
}

GUID readSkinId(const TagLib::ASF::Tag& tag)
{
    const TagLib::ASF::AttributeList values = tag.attribute(kAttrSkinId);
    if (values.isEmpty())
        return GUID_NULL;
    const TagLib::ByteVector bytes = values.front().toByteVector();
    if (bytes.size() < 16)
        return GUID_NULL;
    std::array<std::uint8_t, 16> raw {};
    std::copy(bytes.begin(), bytes.begin() + 16, raw.begin());
    return SkinGuid::fromBytes(raw);
}

bool readPrivacy(const TagLib::ASF::Tag& tag)
{
    // Only the exact rating marks privacy: "5" or an empty rating must not.
    return tag.contains(kAttrWantPrivacy) || tag.rating() == kPrivateRating;
}

void writePrivacy(TagLib::ASF::Tag& tag, bool isPrivate)
{
    if (isPrivate && !tag.contains(kAttrWantPrivacy))
        tag.setAttribute(kAttrWantPrivacy, TagLib::ASF::Attribute(TagLib::ByteVector(1, '\0')));
    else if (!isPrivate)
        tag.removeItem(kAttrWantPrivacy);

    const bool ratedPrivate = tag.rating() == kPrivateRating;
    if (isPrivate && !ratedPrivate)
        tag.setRating(kPrivateRating);
    else if (!isPrivate && ratedPrivate)
        tag.setRating(TagLib::String());
    // Any other rating of a message that is not private belongs to someone else: kept.
}

} // namespace

TagResult WmaTagEditor::readWmaTags(const std::filesystem::path& audioFile, WmaTagValues& out)
{
    out = WmaTagValues {};
    OpenedAsf asf;
    if (const TagResult r = TagLibFiles::openAsf(audioFile, true, asf); !tagSucceeded(r))
        return r;
    const TagLib::ASF::Tag& tag = *asf.file->tag();
    out.author = fromTagString(tag.artist());
    out.title = fromTagString(tag.title());
    out.transcript = readTranscript(tag);
    out.isPrivate = readPrivacy(tag);
    out.skinId = readSkinId(tag);
    out.duration = TagLibFiles::durationOf(*asf.file);
    return kTagsOk;
}

TagResult WmaTagEditor::writeWmaTags(const std::filesystem::path& audioFile, const std::u16string& authorText,
    const std::u16string& titleText, const std::u16string& transcriptText, const GUID& skinId,
    std::int32_t isPrivate)
{
    const std::u16string author = untilNul(authorText);
    const std::u16string title = untilNul(titleText);
    const std::u16string transcript = untilNul(transcriptText);
    if (author.size() > kMaxContentText || title.size() > kMaxContentText)
        return kTagsValueDoesNotFit;

    TagFileRewrite rewrite;
    if (const TagResult r = rewrite.begin(audioFile); !tagSucceeded(r))
        return r;
    {
        OpenedAsf asf;
        if (const TagResult r = TagLibFiles::openAsf(rewrite.workFile(), false, asf); !tagSucceeded(r))
            return r;
        TagLib::ASF::Tag& tag = *asf.file->tag();

        // Title and author go into the content description, where every reader looks; an
        // empty text there is the same as none.
        tag.setArtist(toTagString(author));
        tag.setTitle(toTagString(title));

        const auto entries = TranscriptCoding::toEntries(transcript);
        if (entries.empty())
            tag.removeItem(kAttrLyrics);
        else
            tag.setAttribute(kAttrLyrics,
                TagLib::ASF::Attribute(toByteVector(TranscriptCoding::encodeWmaLyrics(entries))));

        tag.setAttribute(kAttrToolName, TagLib::ASF::Attribute(TagLib::String(kToolName)));
        tag.setAttribute(kAttrToolVersion, TagLib::ASF::Attribute(TagLib::String(kToolVersion)));

        // The all-zero identifier means "no skin" and is never stored.
        if (SkinGuid::isNull(skinId)) {
            tag.removeItem(kAttrSkinId);
        } else {
            const auto bytes = SkinGuid::toBytes(skinId);
            tag.setAttribute(kAttrSkinId,
                TagLib::ASF::Attribute(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()), 16)));
        }

        writePrivacy(tag, isPrivate != 0);

        if (!asf.file->save())
            return kTagsWriteFault;
    }
    // The header grew; its file size must say so, or stricter readers take the file as cut off.
    if (!platform::wmf::updateAsfFileSize(rewrite.workFile()))
        return kTagsWriteFault;

    // TagLib does not notice a write that fails half-way (a full disk): the copy must read
    // back whole and with the new tags before it may replace the file.
    WmaTagValues written;
    if (!tagSucceeded(readWmaTags(rewrite.workFile(), written)) || written.author != author
        || written.title != title
        || written.transcript != TranscriptCoding::toTranscript(TranscriptCoding::toEntries(transcript))
        || written.skinId != skinId || written.isPrivate != (isPrivate != 0))
        return kTagsWriteFault;
    return rewrite.commit();
}

} // namespace zavrec::tags
