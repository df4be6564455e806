/*
 * Parses the layer table's text and answers questions about repository paths from it. read() fills
 * a table line by line and gives up at the first line it cannot accept. The lookups all compare by
 * whole path parts through isWithin(), and where declared folders nest, the longest one holding
 * the path wins. uses() then works on the folder names that folderOf() returns, following the
 * declared links from one folder to the next.
 */
#include "tools/includecheck/LayerTable.h"

#include <sstream>

namespace includecheck {

// "platform" holds "platform" and "platform/X.h" but not "platform2/X.h", because the character
// after the prefix must be a slash. An empty folder holds nothing.
bool isWithin(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

namespace {

// Brings the spellings of a folder to one form, so that "./platform/" and "platform" become the
// same key. The lookups compare text and would otherwise miss one of them.
std::string trimSlashes(std::string dir)
{
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    while (dir.size() > 1 && dir.compare(0, 2, "./") == 0)
        dir.erase(0, 2);
    return dir;
}

// The longest of `candidates` that holds `path`.
template <class Range> std::string longestHolder(const Range& candidates, const std::string& path)
{
    std::string best;
    for (const auto& candidate : candidates)
        if (isWithin(path, candidate) && candidate.size() > best.size())
            best = candidate;
    return best;
}

} // namespace

// error is written only on failure, and the half-filled table is then dropped. Blank lines and
// lines holding only a comment are skipped but still counted, so the reported number is the line's
// place in the file.
std::optional<LayerTable> LayerTable::read(std::istream& in, std::string& error)
{
    LayerTable table;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind))
            continue;
        std::vector<std::string> rest;
        for (std::string word; words >> word;)
            rest.push_back(trimSlashes(word));
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        if (kind == "area") {
            if (rest.size() < 2)
                return fail("an area needs a rank and at least one folder");
            int rank = 0;
            try {
                std::size_t used = 0;
                rank = std::stoi(rest[0], &used);
                // stoi stops at the first character that is no digit: "2x" gives 2 with used at 1,
                // while the word has 2 characters, so it is refused.
                if (used != rest[0].size())
                    return fail("the rank is not a number: " + rest[0]);
            } catch (const std::exception&) {
                // stoi throws for a word without a leading number and for one too large for an
                // int; both end in the same message.
                return fail("the rank is not a number: " + rest[0]);
            }
            for (std::size_t i = 1; i < rest.size(); ++i)
                table.fAreas[rest[i]] = rank;
        } else if (kind == "include-root") {
            if (rest.size() != 1)
                return fail("an include root is one folder");
            table.fIncludeRoots.push_back(rest[0]);
        } else if (kind == "folder") {
            if (rest.size() < 2 || rest[1] != "uses")
                return fail("expected: folder <dir> uses [<dir>...]");
            // The entry is made even when nothing follows "uses", so folderOf() knows the folder
            // and uses() allows it only itself. Several lines for one folder add up.
            auto& used = table.fUses[rest[0]];
            used.insert(rest.begin() + 2, rest.end());
        } else if (kind == "test-support") {
            if (rest.size() != 1)
                return fail("a test-support line names one folder");
            table.fTestSupport.push_back(rest[0]);
        } else {
            return fail("unknown declaration '" + kind + "'");
        }
    }
    return table;
}

// The result may hold nested folders, such as a test-support folder inside an area, so a caller
// that walks them all meets some files twice.
std::vector<std::string> LayerTable::topFolders() const
{
    std::vector<std::string> folders;
    for (const auto& [area, rank] : fAreas)
        folders.push_back(area);
    folders.insert(folders.end(), fTestSupport.begin(), fTestSupport.end());
    return folders;
}

std::optional<int> LayerTable::rankOf(const std::string& path) const
{
    const std::string area = areaOf(path);
    if (area.empty())
        return std::nullopt;
    // at() cannot throw here, since a non-empty areaOf() result is a key of fAreas.
    return fAreas.at(area);
}

std::string LayerTable::areaOf(const std::string& path) const
{
    std::string best;
    for (const auto& [area, rank] : fAreas)
        if (isWithin(path, area) && area.size() > best.size())
            best = area;
    return best;
}

// Only folders that have their own "folder" line are found; one merely named after "uses" is not.
std::string LayerTable::folderOf(const std::string& path) const
{
    std::string best;
    for (const auto& [folder, used] : fUses)
        if (isWithin(path, folder) && folder.size() > best.size())
            best = folder;
    return best;
}

bool LayerTable::isTestSupport(const std::string& path) const
{
    return !longestHolder(fTestSupport, path).empty();
}

// Searches the links outward from folder, so if a uses b and b uses c, a may use c. Names are
// compared exactly, so both arguments must be folders as declared, not paths of files.
bool LayerTable::uses(const std::string& folder, const std::string& other) const
{
    std::set<std::string> seen { folder };
    std::vector<std::string> open { folder };
    while (!open.empty()) {
        const std::string next = open.back();
        open.pop_back();
        // The first folder taken is the starting one, which is how a folder may use itself.
        if (next == other)
            return true;
        const auto found = fUses.find(next);
        if (found == fUses.end())
            continue;
        for (const std::string& used : found->second)
            if (seen.insert(used).second)
                open.push_back(used);
    }
    return false;
}

} // namespace includecheck
