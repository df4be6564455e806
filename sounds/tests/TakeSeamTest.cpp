#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

// Every file-system call of a take's code (sounds/takes/) goes through platform/files/FileCalls.h,
// the seam where the fault and kill tables strike: a call made around it is a step no table ever
// tries. This test reads the take's sources and fails on a call of the system or of Qt that
// changes or opens files (open, write, fsync, rename, link, unlink, mkdir, a folder's sync, the
// room of a file system, marks; QFile's and QDir's removals, renames, copies and folders) made
// anywhere but through the seam. A call still made around it would be listed below, file by
// file; the list is empty, and a new call around the seam fails.

namespace {

namespace fs = std::filesystem;

// Calls of the take's code still made around the seam, by file and call, with how many: none, and
// none may come back.
const std::map<std::string, std::map<std::string, int>> kNotYetBehindTheSeam {};

// The calls a line makes around the seam.
std::vector<std::string> bypassesIn(const std::string& line)
{
    static const std::regex call(
        R"((?:^|[^\w:>.])(::(?:open|openat|creat|write|pwrite|writev|fsync|fdatasync|rename|renameat2?|link|linkat|unlink|unlinkat|rmdir|mkdir|mkdirat|ftruncate|truncate|statvfs|fstatvfs|copy_file_range|sendfile|setxattr|fsetxattr|lsetxattr|removexattr|fremovexattr)|QFile::(?:remove|rename|copy|link|moveToTrash)|QDir\(\)\.(?:mkpath|mkdir|rmdir|rmpath|remove|rename)|(?:std::filesystem|fs)::(?:remove|remove_all|rename|copy|copy_file|create_directory|create_directories|resize_file)|QSaveFile)\s*\()");
    std::vector<std::string> found;
    // What a comment says is no call.
    const std::string code = line.substr(0, line.find("//"));
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

TEST(TakeSeam, EveryFileCallOfTheTakesCodeGoesThroughTheSeam)
{
    const fs::path takes = fs::path(TELLORA_SOURCE_DIR) / "sounds" / "takes";
    ASSERT_TRUE(fs::is_directory(takes)) << takes;
    std::map<std::string, std::map<std::string, int>> found;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(takes)) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
            continue;
        ++files;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            for (const std::string& bypass : bypassesIn(line)) {
                ++found[entry.path().filename().string()][bypass];
                const auto listed = kNotYetBehindTheSeam.find(entry.path().filename().string());
                if (listed == kNotYetBehindTheSeam.end() || !listed->second.contains(bypass))
                    ADD_FAILURE() << entry.path().filename().string() << ":" << number << " calls " << bypass
                                  << " around platform/files/FileCalls.h: " << line;
            }
        }
    }
    ASSERT_GT(files, 10) << "the take's sources were not found in " << takes;
    for (const auto& [file, calls] : kNotYetBehindTheSeam)
        for (const auto& [bypass, count] : calls)
            EXPECT_EQ(found[file][bypass], count) << file << " calls " << bypass << " around the seam "
                                                  << found[file][bypass] << " times, the list says " << count;
}

// The reader itself, on lines of each kind.
TEST(TakeSeam, TheReaderTellsACallAroundTheSeamFromOneThroughIt)
{
    struct Case {
        const char* line;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "    const int fd = ::open(path, O_RDONLY);", { "::open" } },
        { "    Fd fd { ::openat(dir, name, O_RDONLY) };", { "::openat" } },
        { "    if (::fsync(fd) != 0 || ::rename(a, b) != 0)", { "::fsync", "::rename" } },
        { "        QFile::remove(twin->FullName());", { "QFile::remove" } },
        { "        QDir().mkpath(folder);", { "QDir().mkpath" } },
        { "    fs::rename(from, to);", { "fs::rename" } },
        { "    const int fd = platform::files::calls::open(path, O_RDONLY);", {} },
        { "    platform::files::calls::unlink(file.c_str());", {} },
        { "    if (in.open(QFile::encodeName(source).constData()) != 0)", {} },
        { "    // ::unlink(path) is what a sweep did before", {} },
        { "    return file.open(QIODevice::ReadOnly);", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bypassesIn(c.line), c.expected) << c.line;
}

} // namespace
