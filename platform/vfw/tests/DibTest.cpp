/*
 * Checks the reading of bitmaps from BMP files through DibImage and from memory through DibView.
 * Inputs come from the fixtures, either intact or with one field changed, and the resulting views
 * are compared with the shape they were built from. Views borrow their bytes, so the tests keep
 * each image or block in a named variable while a view of it is in use.
 */
#include "platform/vfw/DibImage.h"
#include "platform/vfw/tests/DibFixtures.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform::vfw;
using namespace vfw_fixtures;
using testing_support::TestEnvironment;
using testing_support::writeFileBytes;

namespace {

// Goes through a real file, so the length checks in loadBmp work on a size measured on disk.
std::optional<DibImage> loadBytes(const Bytes& bytes)
{
    const auto file = TestEnvironment::makeScratchDir("bmp") / "picture.bmp";
    writeFileBytes(file, bytes);
    return DibImage::loadBmp(file);
}

} // namespace

TEST(DibImage, LoadsBmpFilesOfEachDepthWithTheirTableAndRows)
{
    struct Case {
        const char* name;
        DibShape shape;
        std::uint32_t infoSize;
        std::size_t tableBytes;
    };
    // A table entry is 4 bytes: 4 bits could index 16 colours, but biClrUsed 5 cuts the table to
    // 20 bytes, and the rows must be found right after it.
    const Case cases[] = {
        { "24-bit, rows padded to four bytes", { 3, 2, 24 }, 40, 0 },
        { "8-bit, biClrUsed 0 means the full table", { 5, 4, 8 }, 40, 256 * 4 },
        { "4-bit with a short table", { 7, 2, 4, 5 }, 40, 5 * 4 },
        { "1-bit", { 9, 3, 1 }, 40, 2 * 4 },
        { "32-bit, top-down", { 2, -3, 32 }, 40, 0 },
        { "16-bit behind a version-5 header", { 3, 3, 16 }, 124, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = loadBytes(bmpFile(c.shape, 9, c.infoSize));
        ASSERT_TRUE(image);
        const auto view = image->view();
        // Holds for the 124-byte header as well, because loadBmp keeps the first 40 bytes and
        // rewrites biSize.
        EXPECT_EQ(view.header().biSize, 40u);
        EXPECT_EQ(view.width(), static_cast<std::uint32_t>(c.shape.width));
        EXPECT_EQ(view.height(), static_cast<std::uint32_t>(std::abs(c.shape.height)));
        EXPECT_EQ(view.header().biSizeImage, imageBytes(c.shape));
        EXPECT_EQ(view.colourTable().size(), c.tableBytes);
        EXPECT_TRUE(std::ranges::equal(view.bits(), rows(c.shape, 9)));
        EXPECT_EQ(view.format().size(), 40 + c.tableBytes);
    }
}

TEST(DibImage, RefusesFilesThatAreNotBitmapsItTakesWithoutReadingPastTheirEnd)
{
    const DibShape good { 4, 3, 8 };
    const auto valid = bmpFile(good);
    // Copies the valid file and overwrites width bytes at the given offset, lowest byte first, so
    // each patched case differs from a loadable file in one field.
    const auto patched = [&](std::size_t at, std::uint32_t value, int width = 4) {
        Bytes b = valid;
        for (int i = 0; i < width; ++i)
            b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Offsets written as 14 + n are field n of the info header. The table ends at 1078, so a row
    // offset of 62 falls inside it. Width 0x7fffffff at 8 bits gives a stride of 2147483648, and
    // three such rows exceed the 32-bit limit.
    const Case cases[] = {
        { "empty file", {} },
        { "not starting with BM", patched(0, 'X', 1) },
        { "rows cut short", Bytes(valid.begin(), valid.end() - 1) },
        { "only the file header", Bytes(valid.begin(), valid.begin() + 14) },
        { "row offset beyond the end", patched(10, 100000) },
        { "row offset inside the colour table", patched(10, 14 + 40 + 8) },
        { "core header of 12 bytes", patched(14, 12) },
        { "run-length compressed", patched(14 + 16, 1) },
        { "bit count 15", patched(14 + 14, 15, 2) },
        { "two planes", patched(14 + 12, 2, 2) },
        { "zero width", patched(14 + 4, 0) },
        { "zero height", patched(14 + 8, 0) },
        { "more colours than 8 bits can index", patched(14 + 32, 300) },
        { "width whose rows overflow 32 bits", patched(14 + 4, 0x7fffffff) },
        { "a WAV file", testing_support::pcmWav(8000, 1, { 1, 2, 3 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(loadBytes(c.bytes));
    }
    // The unpatched file must load, or the refusals above would prove nothing.
    EXPECT_TRUE(loadBytes(valid));
    EXPECT_FALSE(DibImage::loadBmp(TestEnvironment::makeScratchDir() / "missing.bmp"));
    // A folder is not a regular file and is refused before anything is opened.
    EXPECT_FALSE(DibImage::loadBmp(TestEnvironment::makeScratchDir()));
}

TEST(DibView, PackedBlockIsTakenAsLongAsItsHeaderSays)
{
    const DibShape shape { 6, 2, 8, 16 };
    const auto block = packedDib(shape, 3);
    const auto view = DibView::fromPackedDib(block.data());
    ASSERT_TRUE(view);
    // Equal pointers show that the view looks into the block and copies nothing: the table starts
    // at 40, the rows at 40 + 64 = 104.
    EXPECT_EQ(view->colourTable().data(), block.data() + 40);
    EXPECT_EQ(view->bits().data(), block.data() + 40 + 16 * 4);
    EXPECT_EQ(view->bits().size(), imageBytes(shape));

    EXPECT_FALSE(DibView::fromPackedDib(nullptr));
    auto badHeader = block;
    badHeader[0] = 108; // handles carry the plain 40-byte header only
    EXPECT_FALSE(DibView::fromPackedDib(badHeader.data()));
    // The block is 120 bytes, 104 and two rows of 8. With 119 given, fromBytes must refuse, as it
    // knows the real length.
    EXPECT_FALSE(DibView::fromBytes(std::span(block).first(block.size() - 1)));
}

TEST(DibView, SameFormatMeansSameSizeDepthOrderAndColours)
{
    const DibShape base { 4, 3, 8 };
    const auto a = packedDib(base, 1);
    const auto sameButOtherPixels = packedDib(base, 77);
    // Only the tint differs, so size, depth and row order match and the colour table alone has to
    // tell them apart.
    const auto otherColours = packedDib(base, 1, 5);
    const auto wider = packedDib({ 5, 3, 8 });
    // The same number of rows as the base, but the sign of biHeight differs, which is enough to
    // refuse.
    const auto topDown = packedDib({ 4, -3, 8 });
    const auto deeper = packedDib({ 4, 3, 24 });
    const auto va = *DibView::fromBytes(a);
    EXPECT_TRUE(va.sameFormat(*DibView::fromBytes(sameButOtherPixels)));
    for (const auto* other : { &otherColours, &wider, &topDown, &deeper })
        EXPECT_FALSE(va.sameFormat(*DibView::fromBytes(*other)));
}
