#include "avi/WavAudioSource.h"

#include "platform/vfw/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace zavrec {

using platform::vfw::WaveFormatEx;
namespace le = platform::vfw::le;

namespace {

bool readExactly(std::ifstream& in, std::uint64_t at, std::span<std::uint8_t> into)
{
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    return in.gcount() == static_cast<std::streamsize>(into.size());
}

bool isId(std::span<const std::uint8_t> bytes, const char* id)
{
    return std::memcmp(bytes.data(), id, 4) == 0;
}

} // namespace

WavAudioSource::Status WavAudioSource::open(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return Status::CannotOpen;
    fIn = std::ifstream(file, std::ios::binary);
    if (!fIn)
        return Status::CannotOpen;
    fIn.seekg(0, std::ios::end);
    const auto end = fIn.tellg();
    if (end < 0)
        return Status::CannotOpen;
    const auto fileSize = static_cast<std::uint64_t>(end);

    std::array<std::uint8_t, 12> riff {};
    if (!readExactly(fIn, 0, riff) || !isId(riff, "RIFF") || !isId(std::span(riff).subspan(8), "WAVE"))
        return Status::Malformed;

    // The RIFF size is not trusted (writers that were stopped early leave it wrong); every chunk
    // is measured against the file itself.
    std::optional<WaveFormatEx> format;
    std::optional<std::uint64_t> dataAt;
    std::uint64_t dataSize = 0;
    std::uint64_t at = 12;
    while ((!format || !dataAt) && fileSize - at >= 8) {
        std::array<std::uint8_t, 8> head {};
        if (!readExactly(fIn, at, head))
            return Status::Malformed;
        const std::uint64_t size = le::get32(head, 4);
        const std::uint64_t bodyAt = at + 8;
        if (size > fileSize - bodyAt)
            return Status::Malformed; // cut short: the chunk claims more than the file holds
        if (isId(head, "fmt ")) {
            std::array<std::uint8_t, WaveFormatEx::kSize> body {};
            const auto take = std::min<std::uint64_t>(size, body.size());
            if (size < WaveFormatEx::kBaseSize || !readExactly(fIn, bodyAt, std::span(body).first(take)))
                return Status::Malformed;
            format = WaveFormatEx::read(std::span(body).first(take));
        } else if (isId(head, "data")) {
            dataAt = bodyAt;
            dataSize = size;
        }
        at = bodyAt + size + (size & 1);
        if (at > fileSize)
            at = fileSize; // a missing pad byte after the last chunk is harmless
    }
    if (!format || !dataAt)
        return Status::Malformed;

    const auto& f = *format;
    const bool knownSamples = f.wFormatTag == platform::vfw::WAVE_FORMAT_PCM
        || f.wFormatTag == platform::vfw::WAVE_FORMAT_IEEE_FLOAT;
    if (!knownSamples || f.nChannels == 0 || f.nSamplesPerSec == 0 || f.wBitsPerSample == 0
        || f.nBlockAlign != f.nChannels * ((f.wBitsPerSample + 7) / 8))
        return Status::Unsupported;

    fFormat = f;
    fFormat.cbSize = 0;
    fDataBytes = dataSize - dataSize % f.nBlockAlign;
    fRemaining = fDataBytes;
    fIn.clear();
    fIn.seekg(static_cast<std::streamoff>(*dataAt));
    return Status::Ok;
}

bool WavAudioSource::read(std::span<std::uint8_t> into)
{
    if (into.size() > fRemaining)
        return false;
    fIn.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    if (fIn.gcount() != static_cast<std::streamsize>(into.size()))
        return false;
    fRemaining -= into.size();
    return true;
}

} // namespace zavrec
