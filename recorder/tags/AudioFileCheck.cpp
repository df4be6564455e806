/*
 * Checks whether an audio file is structurally whole by following the lengths it states, without
 * decoding any sound. The ASF check hops from one top-level object to the next and must land
 * exactly on the end of the file. The MPEG check tests the ID3v2 tag and the stated stream length
 * against the file size, then hops from frame to frame. Both take the size first and read through
 * the same forward window; a file that cannot be opened is reported as access denied, not as bad
 * format.
 */
#include "AudioFileCheck.h"

#include "platform/riff/LittleEndian.h"

#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace zavrec::tags {

namespace {

constexpr std::array<std::uint8_t, 16> kAsfHeaderGuid
    = { 0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
constexpr std::array<std::uint8_t, 16> kAsfDataGuid
    = { 0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
// A 16-byte GUID and a 64-bit size, which counts these 24 bytes too.
constexpr std::uint64_t kAsfObjectHead = 24;

std::uint64_t leU64(const std::uint8_t* p)
{
    return platform::riff::le::get64({ p, 8 }, 0);
}

// Reads a file front to back through a window, so that walking many small frames costs
// no more than reading the file once.
class WindowReader {
public:
    explicit WindowReader(const std::filesystem::path& file)
        : m_in(file, std::ios::binary)
    {
    }
    bool isOpen() const { return m_in.is_open(); }

    // Copies n bytes at pos into out; false when the file ends before.
    bool read(std::uint64_t pos, std::uint8_t* out, std::size_t n)
    {
        // Reloads from pos whenever the request is not wholly inside the window, so a header
        // across its end is read in one piece. n must not exceed kWindow, or the read fails.
        if (pos < m_base || pos + n > m_base + m_window.size()) {
            m_window.resize(kWindow);
            // A read that hit the end of the file leaves the stream in a failed state, in which
            // later reads would fail as well.
            m_in.clear();
            m_in.seekg(static_cast<std::streamoff>(pos));
            m_in.read(reinterpret_cast<char*>(m_window.data()), kWindow);
            // Near the end fewer bytes arrive; the window shrinks to what was really read, so
            // stale bytes are never handed out.
            m_window.resize(static_cast<std::size_t>(m_in.gcount()));
            m_base = pos;
            if (m_window.size() < n)
                return false;
        }
        std::memcpy(out, m_window.data() + (pos - m_base), n);
        return true;
    }

private:
    static constexpr std::size_t kWindow = 1 << 16;
    std::ifstream m_in;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_base = 0;
};

std::uint64_t fileSizeOf(const std::filesystem::path& file, bool& ok)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    ok = !ec;
    return ok ? size : 0;
}

} // namespace

TagResult AudioFileCheck::checkAsf(const std::filesystem::path& file)
{
    bool ok = false;
    const std::uint64_t size = fileSizeOf(file, ok);
    WindowReader in(file);
    if (!ok || !in.isOpen())
        return kTagsAccessDenied;

    std::uint64_t pos = 0;
    bool sawData = false;
    while (pos < size) {
        std::uint8_t head[kAsfObjectHead];
        if (size - pos < kAsfObjectHead || !in.read(pos, head, kAsfObjectHead))
            return kTagsBadFormat;
        const bool isHeader = std::memcmp(head, kAsfHeaderGuid.data(), 16) == 0;
        const bool isData = std::memcmp(head, kAsfDataGuid.data(), 16) == 0;
        // The header object has to come first; later objects may be of any kind.
        if (pos == 0 && !isHeader)
            return kTagsBadFormat;
        std::uint64_t objectSize = leU64(head + 16);
        // A data object written live may leave its size at zero: it then runs to the end.
        if (isData && objectSize == 0)
            objectSize = size - pos;
        // The lower bound also keeps the walk moving, since a size of 0 would leave pos in place
        // forever. Comparing with size - pos avoids the overflow that pos + objectSize could have.
        if (objectSize < kAsfObjectHead || objectSize > size - pos)
            return kTagsBadFormat;
        sawData = sawData || isData;
        pos += objectSize;
    }
    // An empty file never enters the loop and ends here as bad format.
    return sawData ? kTagsOk : kTagsBadFormat;
}

// Length in bytes of the frame this header starts, header included, or 0 when it is no usable
// frame header.
std::uint32_t AudioFileCheck::mpegFrameLength(const std::uint8_t h[4])
{
    static constexpr std::uint16_t kBitrates[5][16] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 }, // MPEG-1 layer I
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 }, // MPEG-1 layer II
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 }, // MPEG-1 layer III
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 }, // MPEG-2/2.5 layer I
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 }, // MPEG-2/2.5 layer II, III
    };
    static constexpr std::uint32_t kRates[3] = { 44100, 48000, 32000 };

    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 3; // 1: III, 2: II, 3: I
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const std::uint32_t padding = (h[2] >> 1) & 1;
    // Reserved values are refused, and so is bitrate index 0 (free format), whose frame length
    // cannot be computed from the header.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    // The layer bits count down (3 is layer I), so 3 - layer gives rows 0 to 2 for MPEG-1. The
    // lower versions share row 4 for layers II and III.
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const std::uint32_t bitrate = kBitrates[table][bitrateIndex] * 1000u;
    // MPEG-2 halves the rate and 2.5 quarters it: 44100, 22050, 11025.
    const std::uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;
    // Layer III of MPEG-2 and 2.5 has half the samples per frame, hence 72. MPEG-1 layer III at
    // 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417, or 418 with padding.
    const std::uint32_t factor = (layer == 1 && !mpeg1) ? 72 : 144;
    return factor * bitrate / rate + padding;
}

TagResult AudioFileCheck::checkMpeg(
    const std::filesystem::path& file, std::int64_t firstFrame, std::uint64_t xingBytes)
{
    bool ok = false;
    const std::uint64_t size = fileSizeOf(file, ok);
    WindowReader in(file);
    if (!ok || !in.isOpen())
        return kTagsAccessDenied;
    if (firstFrame < 0 || static_cast<std::uint64_t>(firstFrame) >= size)
        return kTagsBadFormat;

    std::uint8_t id3[10];
    if (size >= 10 && in.read(0, id3, 10) && std::memcmp(id3, "ID3", 3) == 0) {
        // The tag size has 7 bits per byte: 00 00 02 01 is 2 * 128 + 1 = 257. It excludes the
        // 10-byte header and the optional footer, which are added below.
        const std::uint64_t tagSize = (std::uint64_t(id3[6] & 0x7F) << 21)
            | (std::uint64_t(id3[7] & 0x7F) << 14) | (std::uint64_t(id3[8] & 0x7F) << 7)
            | std::uint64_t(id3[9] & 0x7F);
        const std::uint64_t footer = (id3[5] & 0x10) ? 10 : 0;
        if (10 + tagSize + footer > size)
            return kTagsBadFormat;
    }

    // 0 skips this test. Otherwise the stated bytes, counted from the first frame, must fit into
    // the file, which catches one cut off between two frames.
    if (xingBytes > 0 && static_cast<std::uint64_t>(firstFrame) + xingBytes > size)
        return kTagsBadFormat;

    // Walk the frames to the first thing that is not one (the end, a trailing tag, junk);
    // only a frame that runs past the end of the file counts as damage.
    std::uint64_t pos = static_cast<std::uint64_t>(firstFrame);
    std::uint8_t header[4];
    // Fewer than 4 bytes left cannot hold a header and simply end the walk.
    while (pos + 4 <= size && in.read(pos, header, 4)) {
        const std::uint32_t length = mpegFrameLength(header);
        if (length == 0)
            break;
        if (pos + length > size)
            return kTagsBadFormat;
        pos += length;
    }
    return kTagsOk;
}

} // namespace zavrec::tags
