#pragma once

#include "TagResults.h"

#include <taglib/asffile.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>

#include <filesystem>
#include <memory>

namespace zavrec::tags {

// A TagLib file with the stream it reads from; the file goes first when they are dropped.
template <class File> struct OpenedTagFile {
    std::unique_ptr<TagLib::FileStream> stream;
    std::unique_ptr<File> file;
};

using OpenedAsf = OpenedTagFile<TagLib::ASF::File>;
using OpenedMpeg = OpenedTagFile<TagLib::MPEG::File>;

// Opens WMA and MP3 files for the tag editors. A file is handed out only when TagLib takes it
// as valid, finds its audio properties and AudioFileCheck finds it whole, so an editor never
// saves over a damaged file. A WMA header whose counts or lengths do not fit in it is refused
// before TagLib reads it (platform::wmf::asfHeaderFits).
class TagLibFiles {
public:
    static TagResult openAsf(const std::filesystem::path& file, bool readOnly, OpenedAsf& out);
    static TagResult openMpeg(const std::filesystem::path& file, bool readOnly, OpenedMpeg& out);

    // The length in 100 ns units, as the component reports durations.
    static std::uint64_t durationOf(const TagLib::File& file);
};

} // namespace zavrec::tags
