#pragma once

#include "TagResults.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zavrec::tags {

// What readMp3Tags answers.
struct Mp3TagValues {
    std::u16string author;
    std::u16string title;
    std::u16string transcript; // with its time marks
    std::u16string skinUrl; // empty when the message has no skin
    std::uint64_t duration = 0; // 100 ns units
};

// The tags of an MP3 voice message, kept in an ID3v2.3 tag: TIT2 title, TPE1 author, the
// transcript as synchronised lyrics (SYLT), the skin address as the user link "Tellora Skin"
// (WXXX) and, after a conversion, TSSE. Each call opens the file, works and closes it.
class Mp3TagEditor {
public:
    // Fills out (everything is reset first); any failure to open the file, or a damaged file,
    // gives kMp3TagsOpenFailed.
    static TagResult readMp3Tags(const std::filesystem::path& mp3File, Mp3TagValues& out);

    // Writes all four tags at once (an empty text removes its tag). A file that cannot be
    // opened or is damaged gives kMp3TagsEditorFailed; a failed save gives its error. On any
    // failure the file is left as it was.
    static TagResult writeMp3Tags(const std::filesystem::path& mp3File, const std::u16string& author,
        const std::u16string& title, const std::u16string& transcript, const std::u16string& skinUrl);

    // Carries the tags of a WMA message over to the MP3 file made from it: title, author,
    // skin, transcript, description, album and track, and the encoder text. Tags the WMA file
    // lacks are left as the MP3 file has them, except the skin, whose absence removes the
    // link. Returns an error when either file cannot be opened or the MP3 cannot be saved.
    static TagResult copyWmaTagsToMp3(
        const std::filesystem::path& wmaFile, const std::filesystem::path& mp3File);
};

} // namespace zavrec::tags
