#pragma once

#include "TagResults.h"
#include "platform/com/Guid.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zavrec::tags {

// What readWmaTags answers.
struct WmaTagValues {
    std::u16string author;
    std::u16string title;
    std::u16string transcript; // with its time marks
    std::uint64_t duration = 0; // 100 ns units
    GUID skinId {}; // GUID_NULL when the message has no skin
    bool isPrivate = false;
};

// The tags of a WMA voice message: title, author and the privacy rating in the ASF content
// description; transcript, tool name and version, skin and privacy flag as attributes. Each
// call opens the file, works and closes it; nothing is kept between calls.
class WmaTagEditor {
public:
    // Fills out (everything is reset first). A file that cannot be opened, is no WMA file or is
    // damaged gives an error and leaves out empty.
    static TagResult readWmaTags(const std::filesystem::path& audioFile, WmaTagValues& out);

    // Writes all tags at once: an empty text removes its tag, GUID_NULL removes the skin,
    // isPrivate non-zero marks the message private. Either every tag is written or, on any
    // failure, the file is left as it was and the failure is returned.
    static TagResult writeWmaTags(const std::filesystem::path& audioFile, const std::u16string& author,
        const std::u16string& title, const std::u16string& transcript, const GUID& skinId,
        std::int32_t isPrivate);
};

} // namespace zavrec::tags
