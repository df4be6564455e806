/*
 * Opens WMA and MP3 files with TagLib and hands them out with their streams. The path is checked
 * first, then TagLib's own verdict, and last the file's structure by AudioFileCheck. The out
 * argument is filled on the way, so it may hold an open file even after a failure; only the result
 * tells whether to use it.
 */
#include "TagLibFiles.h"

#include "AudioFileCheck.h"

#include "platform/wmf/AsfHeaderInfo.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/xingheader.h>

namespace zavrec::tags {

namespace {

TagResult openStream(
    const std::filesystem::path& file, bool readOnly, std::unique_ptr<TagLib::FileStream>& out)
{
    std::error_code ec;
    // A set ec means the path could not be examined, a clear one that nothing is there.
    if (!std::filesystem::exists(file, ec))
        return ec ? kTagsAccessDenied : kTagsFileNotFound;
    if (!std::filesystem::is_regular_file(file, ec))
        return kTagsAccessDenied;
    out = std::make_unique<TagLib::FileStream>(file.c_str(), readOnly);
    // FileStream falls back to reading when it may not write, so a writer has to ask which it got.
    if (!out->isOpen() || (!readOnly && out->readOnly()))
        return kTagsAccessDenied;
    return kTagsOk;
}

} // namespace

TagResult TagLibFiles::openAsf(const std::filesystem::path& file, bool readOnly, OpenedAsf& out)
{
    if (const TagResult r = openStream(file, readOnly, out.stream); !tagSucceeded(r))
        return r;
    // TagLib believes the header's counts and lengths: they are checked against the file first.
    if (!platform::wmf::asfHeaderFits(file))
        return kTagsBadFormat;
    out.file = std::make_unique<TagLib::ASF::File>(out.stream.get(), true, TagLib::AudioProperties::Average);
    if (!out.file->isValid() || out.file->audioProperties() == nullptr || out.file->tag() == nullptr)
        return kTagsBadFormat;
    return AudioFileCheck::checkAsf(file);
}

TagResult TagLibFiles::openMpeg(const std::filesystem::path& file, bool readOnly, OpenedMpeg& out)
{
    if (const TagResult r = openStream(file, readOnly, out.stream); !tagSucceeded(r))
        return r;
    out.file = std::make_unique<TagLib::MPEG::File>(
        out.stream.get(), TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Average);
    if (!out.file->isValid() || out.file->audioProperties() == nullptr)
        return kTagsBadFormat;
    // Stays 0 without a valid Xing header, which tells checkMpeg there is no size to compare.
    std::uint64_t xingBytes = 0;
    if (const auto* xing = out.file->audioProperties()->xingHeader(); xing != nullptr && xing->isValid())
        xingBytes = xing->totalSize();
    return AudioFileCheck::checkMpeg(file, out.file->firstFrameOffset(), xingBytes);
}

std::uint64_t TagLibFiles::durationOf(const TagLib::File& file)
{
    const auto* properties = file.audioProperties();
    if (properties == nullptr || properties->lengthInMilliseconds() < 0)
        return 0;
    // One millisecond is 10,000 units of 100 ns: 1500 ms gives 15,000,000.
    return static_cast<std::uint64_t>(properties->lengthInMilliseconds()) * 10000u;
}

} // namespace zavrec::tags
