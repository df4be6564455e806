// A received show unpacked for showing (UnpackedShow): whatever entries its archive holds, under
// whatever names, and whatever its document names. The input is a list of entries that the target
// packs into a valid archive, so that mutations reach the unpacking instead of stopping at the
// archive's checksums. What must hold for any input: every file unpacked lies inside the show's own
// folder, is no link, and they add up to no more than a show may; nothing else in the process's
// private home is created, changed or removed; the folder goes with the show; one input costs
// bounded time and memory.
//
// The input, entry after entry until it ends: a byte giving the name's length, the name, two bytes
// giving the content's length (little-endian; what is left when shorter), the content, and a byte r:
// the content is stored 2^(r % 8) times over, so that a short input can ask for large entries.
// The entry "Tellora.xml" is the show's document.
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "fuzz/FolderTree.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/InputBudget.h"
#include "fuzz/ScratchFiles.h"
#include "fuzz/ZipPackage.h"
#include "photos/UnpackedShow.h"
#include "photos/ZavArchive.h"
#include "testing/TestEnvironment.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using namespace tellora;
namespace fs = std::filesystem;

namespace {

// What the entries of one input may hold together: past UnpackedShow's own bound would only make
// the packing slow, never reach more of the unpacking.
constexpr std::size_t kPackedLimit = std::size_t(16) << 20;

std::vector<std::pair<std::string, std::string>> entriesOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t at = 0;
    std::size_t packed = 0;
    const auto take = [&](std::size_t n) {
        n = std::min(n, size - at);
        std::string bytes(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return bytes;
    };
    while (at < size) {
        std::string name = take(data[at++]);
        std::size_t length = 0;
        if (at < size)
            length = data[at++];
        if (at < size)
            length |= std::size_t(data[at++]) << 8;
        const std::string piece = take(length);
        const unsigned times = at < size ? 1u << (data[at++] % 8) : 1u;
        packed += piece.size() * times;
        if (packed > kPackedLimit)
            break;
        std::string content;
        content.reserve(piece.size() * times);
        for (unsigned i = 0; i < times; ++i)
            content += piece;
        entries.emplace_back(std::move(name), std::move(content));
    }
    return entries;
}

// The show's folder as it is once unpacked: only files and folders inside it, no links, and no
// more bytes than a show may unpack to.
void checkUnpacked(const fs::path& folder)
{
    std::error_code error;
    const fs::path inside = fs::weakly_canonical(folder, error);
    std::uintmax_t bytes = 0;
    for (const auto& [path, entry] : tellora::fuzz::treeOf(folder)) {
        TELLORA_FUZZ_REQUIRE(!fs::is_symlink(fs::symlink_status(path, error)));
        const fs::path real = fs::weakly_canonical(path, error);
        TELLORA_FUZZ_REQUIRE(!error);
        const auto rest = std::mismatch(inside.begin(), inside.end(), real.begin(), real.end());
        TELLORA_FUZZ_REQUIRE(rest.first == inside.end());
        bytes += entry.size;
    }
    TELLORA_FUZZ_REQUIRE(bytes <= std::uintmax_t(UnpackedShow::kMaxBytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tellora::fuzz::InputBudget budget(10.0, 512);
    const fs::path archive = tellora::fuzz::scratchFolder() / "show.zav";
    try {
        tellora::fuzz::writeZipPackage(archive, entriesOf(data, size));
    } catch (const std::runtime_error&) {
        return 0; // names libzip will not store
    }
    // The working folder is there before the home is looked at: only the show's folder in it may
    // come and go.
    const fs::path working = SystemInfo::getWorkingDir(ZavArchive::kWorkingFolder)->FullName().toStdString();
    const fs::path home = testing_support::TestEnvironment::root();
    auto before = tellora::fuzz::treeOf(home);
    before.erase(working);

    fs::path folder;
    try {
        const std::unique_ptr<ZavArchive> zav
            = ZavArchive::fromFile(FileInfo::create(QString::fromStdString(archive.string())));
        const UnpackedShow show(*zav);
        folder = show.folder()->FullName().toStdString();
        try {
            show.unpack();
        } catch (const Exception&) {
        }
        checkUnpacked(folder);
        auto during = tellora::fuzz::treeOf(home, folder);
        during.erase(working);
        during.erase(folder);
        TELLORA_FUZZ_REQUIRE(during == before);
    } catch (const Exception&) {
    }
    std::error_code error;
    TELLORA_FUZZ_REQUIRE(folder.empty() || !fs::exists(fs::symlink_status(folder, error)));
    auto after = tellora::fuzz::treeOf(home);
    after.erase(working);
    TELLORA_FUZZ_REQUIRE(after == before);
    return 0;
}
