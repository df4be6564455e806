#pragma once

#include <filesystem>

namespace zavrec::tags {

// Sets every attribute of the WMA file `source` (title, author, copyright, description, rating,
// and every typed attribute: the privacy flag and the skin are binary, ratings are numbers) on the
// WMA file `target`, and saves it. False when either cannot be read as a WMA file or the target
// cannot be saved. The caller checks the source's header first and mends the target's stated
// file size after (TagLib grows the header and leaves that size as it was).
bool copyAsfAttributes(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace zavrec::tags
