// Zip archives as skins come from the web and .zav shows from other users: entries are read no
// further than the limit asked for, and unpacking writes only below the folder it is given, or
// nothing at all, whatever names, links and sizes the archive states.
#include "common/Exception.h"
#include "common/ZipReader.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>

using tellora::ZipReader;
namespace fs = std::filesystem;

namespace {

constexpr qint64 kEntryLimit = 1 << 16;
constexpr qint64 kTotalLimit = 1 << 20;

// Everything below the scratch folder, links not followed.
std::set<fs::path> contentsOf(const fs::path& folder)
{
    std::set<fs::path> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        paths.insert(it->path());
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path scratch = tellora::fuzz::scratchFolder();
    const fs::path target = scratch / "unpacked";
    fs::remove_all(target);
    fs::create_directory(target);
    const fs::path archive = tellora::fuzz::writeScratchFile("input.zip", data, size);
    const std::set<fs::path> before = contentsOf(scratch);
    try {
        const ZipReader zip(QString::fromStdString(archive.string()));
        for (const QString& name : zip.entryNames()) {
            TELLORA_FUZZ_REQUIRE(zip.contains(name));
            zip.isSymbolicLink(name);
            ZipReader::unsafeEntryReason(name);
            try {
                TELLORA_FUZZ_REQUIRE(zip.read(name, kEntryLimit).size() <= kEntryLimit);
            } catch (const tellora::Exception&) {
            }
        }
        try {
            zip.extractAll(QString::fromStdString(target.string()), kTotalLimit);
        } catch (const tellora::Exception&) {
        }
    } catch (const tellora::Exception&) {
    }
    // Whatever was written lies inside the target folder.
    for (const fs::path& path : contentsOf(scratch)) {
        if (before.count(path) != 0 || path == target)
            continue;
        const fs::path relative = path.lexically_relative(target);
        TELLORA_FUZZ_REQUIRE(!relative.empty() && *relative.begin() != "..");
        TELLORA_FUZZ_REQUIRE(!fs::is_symlink(path));
    }
    return 0;
}
