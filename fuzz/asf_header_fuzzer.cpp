// ASF headers of WMA files: whatever a header says, reading it and the checks on it stay inside
// the file, and mending the file size a tag editor left behind changes that field alone, after
// which the header reads back with the file's true length.
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFiles.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/WmfError.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace platform::wmf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = tellora::fuzz::writeScratchFile("input.wma", data, size);
    const auto header = readAsfHeaderInfo(file);
    if (!header)
        return 0;
    TELLORA_FUZZ_REQUIRE(header->fileSizeOffset + 8 <= size);
    try {
        header->checkReadable(file);
    } catch (const WmfError&) {
    }
    header->truncated(size);
    header->duration();

    if (!updateAsfFileSize(file))
        return 0;
    const std::vector<std::uint8_t> mended = tellora::fuzz::fileContent(file);
    TELLORA_FUZZ_REQUIRE(mended.size() == size);
    // Every byte but the eight of the size field as it was.
    TELLORA_FUZZ_REQUIRE(std::memcmp(mended.data(), data, header->fileSizeOffset) == 0);
    const std::size_t after = header->fileSizeOffset + 8;
    TELLORA_FUZZ_REQUIRE(std::memcmp(mended.data() + after, data + after, size - after) == 0);
    const auto again = readAsfHeaderInfo(file);
    TELLORA_FUZZ_REQUIRE(again.has_value());
    // A broadcast header states no size and is left as it is.
    TELLORA_FUZZ_REQUIRE(header->broadcast || again->fileSize == size);
    TELLORA_FUZZ_REQUIRE(again->packetCount == header->packetCount);
    TELLORA_FUZZ_REQUIRE(again->fileSizeOffset == header->fileSizeOffset);
    return 0;
}
