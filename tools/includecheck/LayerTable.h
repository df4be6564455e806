#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace includecheck {

// The layer table the build writes (build/layers.txt), one declaration a line:
//
//     area <rank> <prefix>...          folders of one layer; a higher rank sits above a lower one
//     include-root <dir>               a folder includes are also looked up from
//     folder <dir> uses <dir>...       a library's folder and the folders its library links
//     test-support <dir>               a folder only tests and benchmarks may include
//
// Folders are relative to the repository root, with '/' between their parts.
class LayerTable {
public:
    // Reads the table; nullopt and a reason for a line it does not understand.
    static std::optional<LayerTable> read(std::istream& in, std::string& error);

    const std::vector<std::string>& includeRoots() const { return fIncludeRoots; }
    // Every folder a file may sit in: the areas and the test-support folders.
    std::vector<std::string> topFolders() const;

    // The rank of the area a path lies in; nullopt outside every area.
    std::optional<int> rankOf(const std::string& path) const;
    // The area prefix a path lies in ("platform", "sounds"), or empty.
    std::string areaOf(const std::string& path) const;
    // The declared library folder holding a path (the longest one), or empty.
    std::string folderOf(const std::string& path) const;
    bool isTestSupport(const std::string& path) const;
    // Whether code in `folder` may use `other`: itself, or a folder its libraries link,
    // directly or through the folders they link.
    bool uses(const std::string& folder, const std::string& other) const;

private:
    std::map<std::string, int> fAreas;
    std::vector<std::string> fIncludeRoots;
    std::map<std::string, std::set<std::string>> fUses;
    std::vector<std::string> fTestSupport;
};

// Whether `path` is `folder` or lies inside it, compared part by part.
bool isWithin(const std::string& path, const std::string& folder);

} // namespace includecheck
