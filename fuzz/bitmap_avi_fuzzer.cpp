// Pictures for AVI videos: BMP files and packed bitmaps as other programs write them are read
// only within their bytes, and a picture that reads goes into a one-frame AVI file whose headers,
// frame and index read back through the RIFF walker with the picture's rows unchanged. The input
// is the BMP file; its bytes after the 14-byte file header also go in as a packed bitmap.
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "platform/riff/RiffChunkWalker.h"
#include "platform/vfw/AviFile.h"
#include "platform/vfw/DibImage.h"
#include "platform/vfw/FourCC.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

using namespace platform::vfw;
namespace riff = platform::riff;

namespace {

void checkView(const DibView& view, std::size_t inputSize)
{
    TELLORA_FUZZ_REQUIRE(view.bits().size() <= inputSize);
    TELLORA_FUZZ_REQUIRE(view.colourTable().size() <= inputSize);
}

// One frame of the picture written and committed; the file read back must hold it.
void checkAviRoundTrip(const DibView& view)
{
    const std::filesystem::path target = tellora::fuzz::scratchFolder() / "frame.avi";
    std::unique_ptr<AviFile> avi;
    TELLORA_FUZZ_REQUIRE(AviFile::open(target, OF_WRITE | OF_CREATE, avi, 8u << 20) == AVI_OK);
    AviStreamInfo info;
    info.fccType = fourCC("vids");
    info.fccHandler = fourCC("DIB ");
    info.dwRate = 1;
    int stream = -1;
    TELLORA_FUZZ_REQUIRE(avi->createStream(info, stream) == AVI_OK);
    const std::vector<std::uint8_t> format = view.format();
    TELLORA_FUZZ_REQUIRE(avi->setFormat(stream, format) == AVI_OK);
    if (!avi->fits(AviFile::chunkCost(view.bits().size())))
        return;
    TELLORA_FUZZ_REQUIRE(avi->write(stream, 0, 1, view.bits(), AVIIF_KEYFRAME) == AVI_OK);
    TELLORA_FUZZ_REQUIRE(avi->commit() == AVI_OK);

    riff::FileSource file;
    TELLORA_FUZZ_REQUIRE(file.open(target) == 0);
    riff::RiffChunkWalker form = riff::RiffChunkWalker::form(file, "AVI ");
    TELLORA_FUZZ_REQUIRE(form.ok());
    bool frameFound = false;
    bool indexFound = false;
    while (const auto chunk = form.next()) {
        if (chunk->is("LIST") && chunk->hasListType("movi")) {
            riff::RiffChunkWalker movi = form.children(*chunk);
            const auto frame = movi.find("00db");
            TELLORA_FUZZ_REQUIRE(frame.has_value());
            std::vector<std::uint8_t> bits;
            TELLORA_FUZZ_REQUIRE(movi.readData(*frame, 64u << 20, bits) == riff::RiffError::None);
            TELLORA_FUZZ_REQUIRE(
                std::equal(bits.begin(), bits.end(), view.bits().begin(), view.bits().end()));
            frameFound = true;
        }
        if (chunk->is("idx1"))
            indexFound = chunk->size == 16;
    }
    TELLORA_FUZZ_REQUIRE(form.ok());
    TELLORA_FUZZ_REQUIRE(frameFound && indexFound);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path bmp = tellora::fuzz::writeScratchFile("input.bmp", data, size);
    if (const auto image = DibImage::loadBmp(bmp)) {
        const DibView view = image->view();
        checkView(view, size);
        checkAviRoundTrip(view);
    }
    if (size > 14) {
        if (const auto packed = DibImage::fromPacked(std::vector<std::uint8_t>(data + 14, data + size))) {
            checkView(packed->view(), size);
            const auto again = DibView::fromBytes(packed->bytes());
            TELLORA_FUZZ_REQUIRE(again.has_value());
            TELLORA_FUZZ_REQUIRE(again->sameFormat(packed->view()));
        }
    }
    return 0;
}
