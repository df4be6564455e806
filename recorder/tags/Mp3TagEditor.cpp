/*
 * Reads and writes the ID3v2 tags of MP3 messages through TagLib, and carries the tags of a WMA
 * file over to an MP3 file. Both writing methods follow one path: TagFileRewrite makes a copy, the
 * copy's frames are replaced and saved, the copy is closed, readMp3Tags reads it back, and commit
 * puts it in place of the file. A return before commit leaves the file untouched, because the
 * rewrite object drops its copy when destroyed. The helpers in the unnamed namespace handle single
 * kinds of frame.
 */
#include "Mp3TagEditor.h"

#include "SkinGuid.h"
#include "TagFileRewrite.h"
#include "TagLibFiles.h"
#include "TagNames.h"
#include "TagText.h"
#include "TranscriptCoding.h"

#include <taglib/asftag.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/urllinkframe.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zavrec::tags {

namespace {

using TagLib::ID3v2::SynchronizedLyricsFrame;
using TagLib::ID3v2::TextIdentificationFrame;
using TagLib::ID3v2::UserUrlLinkFrame;

// ID3v2.3 knows Latin-1 and UTF-16; UTF-16 keeps every character of a title or transcript.
constexpr TagLib::String::Type kTextEncoding = TagLib::String::UTF16;

std::u16string readTextFrame(const TagLib::ID3v2::Tag& tag, const char* id)
{
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    return frames.isEmpty() ? std::u16string {} : fromTagString(frames.front()->toString());
}

// Removing the frames with this id first leaves at most one, even where the file held duplicates.
// An empty text stops after the removal, so a caller that wants to keep the old value must not
// pass one.
void writeTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const TagLib::String& text)
{
    tag.removeFrames(id);
    if (text.isEmpty())
        return;
    auto frame = std::make_unique<TextIdentificationFrame>(TagLib::ByteVector(id), kTextEncoding);
    frame->setText(text);
    // The tag owns its frames and deletes them, hence release.
    tag.addFrame(frame.release());
}

std::u16string readTranscript(const TagLib::ID3v2::Tag& tag)
{
    const TagLib::ID3v2::FrameList& frames = tag.frameList("SYLT");
    if (frames.isEmpty())
        return {};
    // The cast gives null when TagLib holds the frame as another class; that reads as no
    // transcript.
    const auto* lyrics = dynamic_cast<const SynchronizedLyricsFrame*>(frames.front());
    if (lyrics == nullptr)
        return {};
    std::vector<LyricsEntry> entries;
    for (const auto& line : lyrics->synchedText())
        entries.push_back({ fromTagString(line.text), line.time });
    return TranscriptCoding::toTranscript(entries);
}

// A message has one transcript, so its lyrics replace whatever lyrics the file had.
void writeTranscript(TagLib::ID3v2::Tag& tag, const std::vector<LyricsEntry>& entries)
{
    tag.removeFrames("SYLT");
    if (entries.empty())
        return;
    SynchronizedLyricsFrame::SynchedTextList lines;
    for (const auto& e : entries)
        lines.append(SynchronizedLyricsFrame::SynchedText(e.timeMs, toTagString(e.text)));
    auto frame = std::make_unique<SynchronizedLyricsFrame>(kTextEncoding);
    frame->setLanguage("XXX");
    // The entries carry milliseconds, and the frame must say so: the other ID3 unit counts MPEG
    // frames.
    frame->setTimestampFormat(SynchronizedLyricsFrame::AbsoluteMilliseconds);
    frame->setType(SynchronizedLyricsFrame::Lyrics);
    frame->setDescription(kLyricsDescriptor);
    frame->setSynchedText(lines);
    tag.addFrame(frame.release());
}

// Goes through the user links until one has our description and a non-empty address; other links
// are passed over.
std::u16string readSkinUrl(const TagLib::ID3v2::Tag& tag)
{
    for (const auto* frame : tag.frameList("WXXX")) {
        const auto* link = dynamic_cast<const UserUrlLinkFrame*>(frame);
        if (link != nullptr && link->description() == kSkinLinkDescription && !link->url().isEmpty())
            return fromTagString(link->url());
    }
    return {};
}

// Only our own link is replaced; other user links of the file stay.
void writeSkinUrl(TagLib::ID3v2::Tag& tag, const TagLib::String& url)
{
    // A copy of the list, since removeFrame changes the tag's own list, which frameList returns by
    // reference; walking that one would break the loop. The true argument also deletes the frame,
    // so link must not be used after it.
    const TagLib::ID3v2::FrameList links = tag.frameList("WXXX");
    for (auto* frame : links) {
        const auto* link = dynamic_cast<const UserUrlLinkFrame*>(frame);
        if (link != nullptr && link->description() == kSkinLinkDescription)
            tag.removeFrame(frame, true);
    }
    if (url.isEmpty())
        return;
    auto frame = std::make_unique<UserUrlLinkFrame>(TagLib::String::Latin1);
    frame->setDescription(kSkinLinkDescription);
    frame->setUrl(url);
    tag.addFrame(frame.release());
}

// Replaces the comments that have no description and keeps the described ones. An empty text is
// not tested for here and would add an empty frame, so the caller tests for it first.
void writeComment(TagLib::ID3v2::Tag& tag, const TagLib::String& text)
{
    const TagLib::ID3v2::FrameList comments = tag.frameList("COMM");
    for (auto* frame : comments) {
        const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(frame);
        if (comment != nullptr && comment->description().isEmpty())
            tag.removeFrame(frame, true);
    }
    auto frame = std::make_unique<TagLib::ID3v2::CommentsFrame>(kTextEncoding);
    frame->setLanguage("XXX");
    frame->setText(text);
    tag.addFrame(frame.release());
}

// Text of a WMA attribute whatever its type; empty when absent or not text-like.
TagLib::String attributeText(const TagLib::ASF::Tag& tag, const char* name)
{
    const TagLib::ASF::AttributeList values = tag.attribute(name);
    if (values.isEmpty())
        return {};
    const TagLib::ASF::Attribute& value = values.front();
    switch (value.type()) {
    case TagLib::ASF::Attribute::UnicodeType:
        return value.toString();
    case TagLib::ASF::Attribute::DWordType:
        return TagLib::String::number(static_cast<int>(value.toUInt()));
    case TagLib::ASF::Attribute::WordType:
        return TagLib::String::number(value.toUShort());
    case TagLib::ASF::Attribute::QWordType:
        return TagLib::String::number(static_cast<int>(value.toULongLong()));
    default:
        return {};
    }
}

// "WM/TrackNumber" counts from 1; the older "WM/Track" counts from 0.
TagLib::String trackText(const TagLib::ASF::Tag& tag)
{
    if (TagLib::String number = attributeText(tag, kAttrTrackNumber); !number.isEmpty())
        return number;
    const TagLib::String zeroBased = attributeText(tag, kAttrTrack);
    bool ok = false;
    const int track = zeroBased.toInt(&ok);
    // For example, a WM/Track of 4 gives "5". A missing, non-numeric or negative value gives an
    // empty text, and the caller then leaves TRCK alone.
    return ok && track >= 0 ? TagLib::String::number(track + 1) : TagLib::String();
}

// Writes an ID3v2.3 tag, matching kTextEncoding, and strips the other kinds (ID3v1, APE), so no
// stale title or author stays behind in them.
TagResult saveMpeg(TagLib::MPEG::File& file)
{
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3)
        ? kTagsOk
        : kTagsWriteFault;
}

} // namespace

// Also serves both writing methods as the check of their copy. The different errors of openMpeg
// become one code here, and out then stays at its reset values. A file without a tag still
// succeeds, with empty texts and its duration.
TagResult Mp3TagEditor::readMp3Tags(const std::filesystem::path& mp3File, Mp3TagValues& out)
{
    out = Mp3TagValues {};
    OpenedMpeg mpeg;
    if (!tagSucceeded(TagLibFiles::openMpeg(mp3File, true, mpeg)))
        return kMp3TagsOpenFailed;
    if (const TagLib::ID3v2::Tag* tag = mpeg.file->ID3v2Tag(); tag != nullptr) {
        out.author = readTextFrame(*tag, "TPE1");
        out.title = readTextFrame(*tag, "TIT2");
        out.transcript = readTranscript(*tag);
        out.skinUrl = readSkinUrl(*tag);
    }
    out.duration = TagLibFiles::durationOf(*mpeg.file);
    return kTagsOk;
}

TagResult Mp3TagEditor::writeMp3Tags(const std::filesystem::path& mp3File, const std::u16string& authorText,
    const std::u16string& titleText, const std::u16string& transcriptText, const std::u16string& skinUrlText)
{
    // The results of untilNul, not the parameters, are both written and compared below, so the
    // read-back check measures against what was meant to be stored.
    const std::u16string author = untilNul(authorText);
    const std::u16string title = untilNul(titleText);
    const std::u16string transcript = untilNul(transcriptText);
    const std::u16string skinUrl = untilNul(skinUrlText);
    // A link's address is Latin-1 in ID3; anything else would be stored as something else.
    if (std::any_of(skinUrl.begin(), skinUrl.end(), [](char16_t c) { return c > 0xFF; }))
        return kTagsValueDoesNotFit;
    TagFileRewrite rewrite;
    if (!tagSucceeded(rewrite.begin(mp3File)))
        return kMp3TagsEditorFailed;
    {
        // The inner block closes the file and its stream before the copy is read back and renamed.
        OpenedMpeg mpeg;
        if (!tagSucceeded(TagLibFiles::openMpeg(rewrite.workFile(), false, mpeg)))
            return kMp3TagsEditorFailed;
        TagLib::ID3v2::Tag& tag = *mpeg.file->ID3v2Tag(true);
        writeTextFrame(tag, "TIT2", toTagString(title));
        writeTextFrame(tag, "TPE1", toTagString(author));
        writeTranscript(tag, TranscriptCoding::toEntries(transcript));
        writeSkinUrl(tag, toTagString(skinUrl));
        if (const TagResult r = saveMpeg(*mpeg.file); !tagSucceeded(r))
            return r;
    }

    // TagLib does not notice a write that fails half-way (a full disk): the copy must read
    // back whole and with the new tags before it may replace the file.
    Mp3TagValues written;
    // SYLT stores entries rather than the text, so the expected transcript takes the same trip
    // through toEntries and toTranscript; comparing with the raw text would reject one that merely
    // changes form on the way.
    if (!tagSucceeded(readMp3Tags(rewrite.workFile(), written)) || written.author != author
        || written.title != title
        || written.transcript != TranscriptCoding::toTranscript(TranscriptCoding::toEntries(transcript))
        || written.skinUrl != skinUrl)
        return kTagsWriteFault;
    return rewrite.commit();
}

// Opens the WMA file first, so a bad source ends the call before a copy is made. Unlike
// writeMp3Tags, it passes on the errors of the open calls unchanged.
TagResult Mp3TagEditor::copyWmaTagsToMp3(
    const std::filesystem::path& wmaFile, const std::filesystem::path& mp3File)
{
    OpenedAsf source;
    if (const TagResult r = TagLibFiles::openAsf(wmaFile, true, source); !tagSucceeded(r))
        return r;
    const TagLib::ASF::Tag& from = *source.file->tag();

    TagFileRewrite rewrite;
    if (const TagResult r = rewrite.begin(mp3File); !tagSucceeded(r))
        return r;
    std::u16string expectedTitle;
    std::u16string expectedSkinUrl;
    {
        OpenedMpeg target;
        if (const TagResult r = TagLibFiles::openMpeg(rewrite.workFile(), false, target); !tagSucceeded(r))
            return r;
        TagLib::ID3v2::Tag& to = *target.file->ID3v2Tag(true);

        if (!from.title().isEmpty())
            writeTextFrame(to, "TIT2", from.title());
        if (!from.artist().isEmpty())
            writeTextFrame(to, "TPE1", from.artist());

        // The skin stays null when the attribute is missing or shorter than 16 bytes; toSkinUrl
        // then gives an empty address and writeSkinUrl removes the link. Bytes after the sixteenth
        // are ignored.
        GUID skin = GUID_NULL;
        const TagLib::ASF::AttributeList skinValues = from.attribute(kAttrSkinId);
        if (!skinValues.isEmpty() && skinValues.front().toByteVector().size() >= 16) {
            const TagLib::ByteVector bytes = skinValues.front().toByteVector();
            std::array<std::uint8_t, 16> raw {};
            std::copy(bytes.begin(), bytes.begin() + 16, raw.begin());
            skin = SkinGuid::fromBytes(raw);
        }
        writeSkinUrl(to, TagLib::String(SkinGuid::toSkinUrl(skin)));

        // Lyrics of another type, or ones that do not decode, leave the MP3 file's transcript
        // alone; a decoded but empty list removes it.
        const TagLib::ASF::AttributeList lyrics = from.attribute(kAttrLyrics);
        if (!lyrics.isEmpty() && lyrics.front().type() == TagLib::ASF::Attribute::BytesType) {
            const TagLib::ByteVector bytes = lyrics.front().toByteVector();
            if (const auto entries
                = TranscriptCoding::decodeWmaLyrics(std::vector<std::uint8_t>(bytes.begin(), bytes.end())))
                writeTranscript(to, *entries);
        }

        if (!from.comment().isEmpty())
            writeComment(to, from.comment());
        if (const TagLib::String album = attributeText(from, kAttrAlbumTitle); !album.isEmpty())
            writeTextFrame(to, "TALB", album);
        if (const TagLib::String track = trackText(from); !track.isEmpty())
            writeTextFrame(to, "TRCK", track);
        writeTextFrame(to, "TSSE", kEncoderText);

        if (const TagResult r = saveMpeg(*target.file); !tagSucceeded(r))
            return r;
        // Taken from the tag in memory, because the title may be the MP3 file's own when the WMA
        // file has none. It must happen inside this block: the tag goes away with target.
        expectedTitle = fromTagString(to.title());
        expectedSkinUrl = readSkinUrl(to);
    }

    // As in writeMp3Tags: only a copy that reads back whole replaces the file.
    Mp3TagValues written;
    if (!tagSucceeded(readMp3Tags(rewrite.workFile(), written)) || written.title != expectedTitle
        || written.skinUrl != expectedSkinUrl)
        return kTagsWriteFault;
    return rewrite.commit();
}

} // namespace zavrec::tags
