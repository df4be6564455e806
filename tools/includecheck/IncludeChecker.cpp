/*
 * Walks the table's folders, gathers the C and C++ sources, and judges each include line against
 * the layer table. checkIncludes() collects and sorts the files, then hands them one by one to a
 * Checker. For each include, the Checker first resolves the written name to a repository path,
 * then asks judge() for a reason against it. An empty string means "nothing to report" in both
 * steps, and the violations pile up in the Checker until take() moves them out.
 */
#include "tools/includecheck/IncludeChecker.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace includecheck {

namespace fs = std::filesystem;

namespace {

// Compares the last extension exactly, case included: "X.H" is not a source here.
bool isSource(const fs::path& file)
{
    static const std::vector<std::string> extensions { ".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx" };
    return std::find(extensions.begin(), extensions.end(), file.extension().string()) != extensions.end();
}

// Matches whole parts between slashes: "platform/tests/X.cpp" has the part "tests",
// "platform/tests2/X.cpp" does not.
bool hasPart(const std::string& path, const std::string& part)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash, find gives npos and min turns it into the path's end, so the
        // last part is compared too; start then passes size() and the loop ends.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, part) == 0 && end - start == part.size())
            return true;
        start = end + 1;
    }
    return false;
}

// Works on the text of the paths alone, without touching the disk or following links. A file
// outside root comes out with a leading "../", which resolve() relies on.
std::string relativeTo(const fs::path& root, const fs::path& file)
{
    return file.lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
}

// Keeps only a reference to the table, which must outlive it.
class Checker {
public:
    Checker(const fs::path& root, const LayerTable& table)
        : fRoot(root)
        , fTable(table)
    {
    }

    void checkFile(const fs::path& file)
    {
        const std::string path = relativeTo(fRoot, file);
        std::ifstream in(file);
        // Both spellings: the project's folders are on the include path, so <shell/X.h> reaches
        // the same header as "shell/X.h".
        static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            std::smatch match;
            if (!std::regex_search(text, match, include))
                continue;
            // The pattern fills group 1 for quotes and group 2 for angle brackets, so an unmatched
            // group 1 means the angled form.
            const bool angled = !match[1].matched;
            const std::string written = angled ? match[2] : match[1];
            const std::string target = resolve(file, written, angled);
            if (target.empty())
                continue;
            if (const std::string why = judge(path, target); !why.empty())
                fViolations.push_back({ path, number, written, why, angled });
        }
    }

    std::vector<Violation> take() { return std::move(fViolations); }

private:
    // The repository path an include lands on, or empty for a file outside the table's folders.
    // An angled include is not looked up beside the including file, as the compiler does not.
    std::string resolve(const fs::path& file, const std::string& written, bool angled) const
    {
        std::vector<fs::path> candidates;
        if (!angled)
            candidates.push_back(file.parent_path() / written);
        candidates.push_back(fRoot / written);
        for (const std::string& root : fTable.includeRoots())
            candidates.push_back(fRoot / root / written);
        // The first candidate that exists decides, even when it lies outside the table's folders;
        // later candidates are then not tried.
        for (const fs::path& candidate : candidates) {
            std::error_code error;
            if (fs::is_regular_file(candidate, error)) {
                const std::string path = relativeTo(fRoot, candidate);
                if (path.compare(0, 3, "../") == 0)
                    return "";
                return known(path) ? path : "";
            }
        }
        // Nothing on disk matches, as with a header that is yet to be generated, so the written
        // path itself is judged if it names a folder of the table.
        const std::string path = fs::path(written).lexically_normal().generic_string();
        return known(path) ? path : "";
    }

    bool known(const std::string& path) const
    {
        return fTable.rankOf(path).has_value() || fTable.isTestSupport(path);
    }

    // Why `path` may not include `target`, or empty when it may.
    std::string judge(const std::string& path, const std::string& target) const
    {
        // The order of the checks matters: the test rules come first and settle their cases before
        // ranks are compared, then ranks, then the links between library folders.
        const bool testSupport = fTable.isTestSupport(path);
        const bool testCode = testSupport || hasPart(path, "tests");
        if (fTable.isTestSupport(target) && !testSupport)
            return testCode ? std::string() : "test support is for tests only";
        if (testSupport)
            return "";
        if (hasPart(target, "tests") && !testCode)
            return "a tests/ file is for tests only";
        const std::optional<int> fromRank = fTable.rankOf(path);
        const std::optional<int> toRank = fTable.rankOf(target);
        // A file in a test-support folder outside all areas has no rank to compare.
        if (!fromRank || !toRank)
            return "";
        // With platform at rank 1 and common at 3, platform including common is refused, while the
        // reverse goes on to the link check. Areas of equal rank pass as well.
        if (*toRank > *fromRank)
            return "'" + fTable.areaOf(target) + "' sits above '" + fTable.areaOf(path) + "'";
        const std::string from = fTable.folderOf(path);
        const std::string to = fTable.folderOf(target);
        // A folder without a "folder" declaration has no list of links to be held to, so only the
        // rank check applies to it.
        if (from.empty() || to.empty() || fTable.uses(from, to))
            return "";
        // Tests are excused from the link rule only here, after the rank check, so they stay bound
        // to their own layer and those below.
        if (testCode)
            return "";
        return "'" + from + "' does not use '" + to + "'";
    }

    fs::path fRoot;
    const LayerTable& fTable;
    std::vector<Violation> fViolations;
};

} // namespace

std::vector<Violation> checkIncludes(
    const fs::path& root, const LayerTable& table, std::vector<fs::path>* read)
{
    Checker checker(root, table);
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (const std::string& top : table.topFolders()) {
        const fs::path start = root / top;
        std::error_code error;
        // A declared folder that does not exist is skipped without a violation.
        if (!fs::is_directory(start, error))
            continue;
        folders.push_back(start);
        for (auto it
             = fs::recursive_directory_iterator(start, fs::directory_options::skip_permission_denied, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (error)
                break;
            const fs::path& entry = it->path();
            if (it->is_directory(error)) {
                // The walk neither enters such a folder nor lists it in folders, so changes inside
                // it are not reported through read.
                if (entry.filename().string().front() == '.' || fs::exists(entry / "CMakeCache.txt", error))
                    it.disable_recursion_pending();
                else
                    folders.push_back(entry);
                continue;
            }
            if (it->is_regular_file(error) && isSource(entry))
                files.push_back(entry);
        }
    }
    // Nested top folders (a test-support folder inside an area) would be read twice.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const fs::path& file : files)
        checker.checkFile(file);
    if (read) {
        std::sort(folders.begin(), folders.end());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        *read = std::move(folders);
        // Folders come first, then files, each group sorted.
        read->insert(read->end(), files.begin(), files.end());
    }
    return checker.take();
}

} // namespace includecheck
