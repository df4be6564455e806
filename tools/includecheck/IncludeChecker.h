#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/includecheck/LayerTable.h"

namespace includecheck {

// One #include that goes against the layer table.
struct Violation {
    std::string file; // relative to the repository root
    int line = 0;
    std::string included; // as written
    std::string reason;
    bool angled = false; // written #include <...>
};

// Reads every #include "..." and #include <...> of the C and C++ files under the table's folders
// and answers the ones that go against it:
// - nothing includes a folder of a higher area (platform below recorder below common ...);
// - a library folder includes only itself and the folders its libraries link;
// - test-support folders (testing/) and tests/ folders are included only by tests (a tests/
//   folder) and by test-support folders, which may include anything;
// - tests may use any folder of their own area or a lower one (and its tests/ files), to set up
//   what they test; only library code is held to the folders its library links.
// An include is looked up beside the including file (not for <...>), then from the root, then
// from each of the table's include roots; one found nowhere counts only when it names a folder of
// the table, so <vector> or <QWidget> never count. Folders holding a CMakeCache.txt (build
// folders) and hidden ones are not read. `read`, when given, receives every folder and file the
// check looked at, so that a build can run it again when one of them changes.
std::vector<Violation> checkIncludes(const std::filesystem::path& root, const LayerTable& table,
    std::vector<std::filesystem::path>* read = nullptr);

} // namespace includecheck
