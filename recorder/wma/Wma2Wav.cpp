#include "wma/Wma2Wav.h"

#include "platform/riff/LittleEndian.h"
#include "platform/wmf/TempFileTarget.h"
#include "platform/wmf/WmfError.h"
#include "wma/KWmaPcmReader.h"
#include "wma/WmaResults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace zavrec {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads of 576 samples each would otherwise reach the disk through the C library's 4 KiB
// buffer: some 40,000 writes for an hour of sound. The bytes written are the same.
constexpr std::size_t kOutputBuffer = 1 << 20;

std::array<std::uint8_t, 44> wavHeader(std::uint16_t channels, std::uint32_t rate, std::uint32_t dataBytes)
{
    std::array<std::uint8_t, 44> h {};
    namespace le = platform::riff::le;
    std::copy_n("RIFF", 4, h.begin());
    le::set32(h, 4, dataBytes + 36);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    le::set32(h, 16, 16);
    le::set16(h, 20, 1); // PCM
    le::set16(h, 22, channels);
    le::set32(h, 24, rate);
    le::set32(h, 28, rate * channels * 2);
    le::set16(h, 32, static_cast<std::uint16_t>(channels * 2));
    le::set16(h, 34, 16);
    std::copy_n("data", 4, h.begin() + 36);
    le::set32(h, 40, dataBytes);
    return h;
}

} // namespace

ResultCode wma2wav(const std::filesystem::path& wma, const std::filesystem::path& wav)
{
    KWmaPcmReader reader;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    if (!reader.openWmaPcm(wma, rate, channels))
        return ZAVREC_E_WMA_OPEN;

    std::unique_ptr<platform::wmf::TempFileTarget> target;
    try {
        target = std::make_unique<platform::wmf::TempFileTarget>(wav);
    } catch (const platform::wmf::WmfError& e) {
        wma::trace(std::string("wma2wav: ") + e.what());
        return ZAVREC_E_OUTPUT_CREATE;
    }
    // Declared before the file: the file is closed (and flushed) before its buffer goes.
    std::vector<char> outputBuffer(kOutputBuffer);
    File file(std::fopen(target->tempPath().c_str(), "wb+"));
    if (!file)
        return ZAVREC_E_OUTPUT_CREATE;
    std::setvbuf(file.get(), outputBuffer.data(), _IOFBF, outputBuffer.size());

    // Sizes are filled in at the end; until the rename nobody sees the file anyway.
    auto header = wavHeader(channels, rate, 0);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
        return ZAVREC_E_WRITE_SHORT;

    constexpr std::int32_t kBufferSamples = 576;
    std::array<std::int16_t, kBufferSamples> buffer;
    std::uint64_t dataBytes = 0;
    for (;;) {
        const std::int32_t n = reader.readWmaPcm(buffer.data(), kBufferSamples, nullptr);
        if (n == 0)
            break;
        // The file is written little-endian, as the samples are in memory on our platforms.
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(std::int16_t);
        if (std::fwrite(buffer.data(), 1, bytes, file.get()) != bytes)
            return ZAVREC_E_WRITE_SHORT;
        dataBytes += bytes;
        if (dataBytes > 0xFFFFFFFFull - 36) {
            wma::trace("wma2wav: the sound is too long for a WAV file");
            return ZAVREC_E_WRITE_SHORT;
        }
    }
    if (reader.lastError()) {
        wma::trace("wma2wav: " + reader.errorText());
        return ZAVREC_E_WMA_OPEN;
    }
    reader.closeWmaPcm();

    header = wavHeader(channels, rate, static_cast<std::uint32_t>(dataBytes));
    if (std::fseek(file.get(), 0, SEEK_SET) != 0
        || std::fwrite(header.data(), 1, header.size(), file.get()) != header.size()
        || std::fflush(file.get()) != 0)
        return ZAVREC_E_WRITE_SHORT;
    if (std::fclose(file.release()) != 0)
        return ZAVREC_E_WRITE_SHORT;
    try {
        target->commit();
    } catch (const platform::wmf::WmfError& e) {
        wma::trace(std::string("wma2wav: ") + e.what());
        return ZAVREC_E_OUTPUT_CREATE;
    }
    return wma::kOk;
}

} // namespace zavrec
