#include <gtest/gtest.h>

#include "common/PictureFileBytes.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"

#include <cstdlib>
#include <malloc.h>

using namespace tellora;

namespace {

// Whether a block of this size is given its own mapping by the allocator (and so goes back to the
// system as soon as it is freed) rather than a place in the heap, which keeps what it frees.
bool mappedApart(size_t bytes)
{
    const size_t before = mallinfo2().hblkhd;
    void* block = std::malloc(bytes);
    const bool mapped = mallinfo2().hblkhd >= before + bytes;
    std::free(block);
    return mapped;
}

} // namespace

// A read that finds the end of a photo file asks the allocator for nothing beyond the photo. A
// block of megabytes asked for and given back would raise the allocator's threshold for mapping
// blocks apart, so that every decoding buffer below it stayed with the program until a trim.
// Judged in a process of its own, which has freed no such block before: the threshold only ever
// rises (and a probe of it raises it too, so there is one, after the reads).
TEST(PictureFileBytes, FindingTheEndOfAFileAsksTheAllocatorForNothingMore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = scratchDir("end-of-file") + "/photo.jpg";
    writeFile(path, jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(320, 240)));
    EXPECT_EXIT(
        {
            for (const auto extent :
                { PictureFileBytes::Extent::WholeFile, PictureFileBytes::Extent::Picture }) {
                const PictureFileBytes file(path, {}, extent);
                if (file.bytes().isEmpty())
                    std::_Exit(3);
            }
            std::_Exit(mappedApart(size_t(4) << 20) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
