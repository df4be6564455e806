#include "platform/media/filedevice/WavFileData.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/media/filedevice/FileDeviceResult.h"

namespace media {

namespace {

std::uint32_t readU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

HRESULT WavFileData::load(const std::filesystem::path& file)
{
    fFormat = {};
    fSamples.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return FILE_DEVICE_E_NOT_FOUND;
    const std::vector<std::uint8_t> bytes { std::istreambuf_iterator<char>(in),
        std::istreambuf_iterator<char>() };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0
        || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return VFW_E_INVALID_FILE_FORMAT;

    std::optional<WaveFormat> format;
    std::size_t dataOffset = 0;
    std::size_t dataSize = 0;
    bool haveData = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size() && !(format && haveData)) {
        const std::uint8_t* header = bytes.data() + pos;
        const std::size_t size = readU32(header + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = std::min(size, bytes.size() - body);
        if (std::memcmp(header, "fmt ", 4) == 0 && !format) {
            if (available < size)
                return VFW_E_INVALID_FILE_FORMAT;
            format = WaveFormat::fromBytes({ bytes.data() + body, size });
            if (!format)
                return VFW_E_INVALID_FILE_FORMAT;
        } else if (std::memcmp(header, "data", 4) == 0 && !haveData) {
            haveData = true;
            dataOffset = body;
            dataSize = available;
        }
        if (available < size)
            break;
        pos = body + size + (size & 1);
    }
    if (!format || !haveData)
        return VFW_E_INVALID_FILE_FORMAT;
    if (!format->isConsistentPcm())
        return VFW_E_UNSUPPORTED_AUDIO;
    dataSize -= dataSize % format->blockAlign;
    fFormat = *format;
    fSamples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataOffset),
        bytes.begin() + static_cast<std::ptrdiff_t>(dataOffset + dataSize));
    return S_OK;
}

} // namespace media
