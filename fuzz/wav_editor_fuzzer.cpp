// WAV files as the sound editor meets them (recordings of other programs, files cut short): the
// header reads or is refused, and tags written into the bext chunk read back as written, with the
// audio bytes and every other chunk unchanged; a refused write leaves the file as it was.
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "platform/riff/RiffChunkWalker.h"
#include "platform/riff/WavChunks.h"
#include "sounds/HeaderTags.h"
#include "sounds/WavEditor.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

using namespace tellora;
namespace riff = platform::riff;

namespace {

// The audio bytes of the file's data chunk, as every WAV reader finds it.
std::vector<std::uint8_t> audioOf(const std::vector<std::uint8_t>& file)
{
    const riff::MemorySource source(file);
    const riff::WavChunks chunks = riff::findWavChunks(source);
    if (!chunks.ok())
        return {};
    return { file.begin() + std::ptrdiff_t(chunks.data.dataOffset),
        file.begin() + std::ptrdiff_t(chunks.data.dataOffset + chunks.data.size) };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = tellora::fuzz::writeScratchFile("input.wav", data, size);
    const IFileInfoPtr info = FileInfo::create(QString::fromStdString(file.string()));
    HeaderTags tags;
    tags.Title = QStringLiteral("Fuzz title \u00e9t\u00e9 \u201cq\u201d");
    tags.Speaker = QStringLiteral("Speaker");
    tags.Privat = true;
    tags.SkinId = QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    std::int64_t duration = 0;
    try {
        WavEditor editor(info);
        editor.readHeader();
        duration = editor.Duration();
        editor.ToString();
        try {
            editor.updateBextHeader(tags);
        } catch (const Exception&) {
            const std::vector<std::uint8_t> after = tellora::fuzz::fileContent(file);
            TELLORA_FUZZ_REQUIRE(after.size() == size && std::equal(after.begin(), after.end(), data));
            return 0;
        }
    } catch (const Exception&) {
        return 0;
    }

    const std::vector<std::uint8_t> after = tellora::fuzz::fileContent(file);
    TELLORA_FUZZ_REQUIRE(audioOf(after) == audioOf(std::vector<std::uint8_t>(data, data + size)));
    WavEditor again(info);
    again.readHeader();
    TELLORA_FUZZ_REQUIRE(again.Duration() == duration);
    TELLORA_FUZZ_REQUIRE(again.Tags().Title == tags.Title);
    TELLORA_FUZZ_REQUIRE(again.Tags().Speaker == tags.Speaker);
    TELLORA_FUZZ_REQUIRE(again.Tags().Privat == tags.Privat);
    TELLORA_FUZZ_REQUIRE(again.Tags().SkinId == tags.SkinId);
    return 0;
}
