// Skin archives as they come from the web: a skin loads whole or keeps nothing of a damaged
// archive, and the gallery fragment made from any archive shows its texts escaped, so that a
// title or author never adds markup of its own to the page.
#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ZipReader.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/QtApplication.h"
#include "fuzz/ScratchFiles.h"
#include "shell/ZavSkin.h"

#include <QDir>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>

using namespace tellora;

namespace {

const QUuid kSkinId(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
// The '<' of the fragment's own markup for a skin other than the built-in one.
constexpr qsizetype kFragmentTags = 15;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tellora::fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file
        = tellora::fuzz::writeScratchFile(kSkinId.toString().toStdString() + ".zip", data, size);
    const QString path = QString::fromStdString(file.string());
    try {
        const ZipReader zip(path);
        ZavSkin skin(kSkinId);
        try {
            skin.loadFromZip(zip);
        } catch (const std::exception&) {
            // A refused archive leaves the new skin as empty as it was.
            TELLORA_FUZZ_REQUIRE(skin.getTitle().isEmpty());
        }
    } catch (const Exception&) {
    }

    const std::filesystem::path icons = tellora::fuzz::scratchFolder() / "icons";
    std::filesystem::remove_all(icons);
    std::filesystem::create_directory(icons);
    const QString fragment = ZavSkin::buildHtmlSummary(
        FileInfo::create(path), DirectoryInfo::create(QString::fromStdString(icons.string())));
    TELLORA_FUZZ_REQUIRE(fragment.isEmpty() || fragment.count(u'<') == kFragmentTags);
    return 0;
}
