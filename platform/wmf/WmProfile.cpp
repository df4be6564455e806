/*
 * Reads the audio settings of a profile out of its XML and fits them to what the encoder takes.
 * loadProfile brings a file of bounded size into memory and hands its bytes to parseProfile, which
 * goes down from the profile element to the first stream that has a wave format. Element names are
 * matched without regard to case, attribute names exactly. The result keeps the values as the
 * profile states them; encodable() returns an adjusted copy and leaves the original alone.
 */
#include "platform/wmf/WmProfile.h"

#include "platform/wmf/WmfError.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace platform::wmf {

namespace {

// The major type of an audio stream in a profile: the FOURCC "auds" in the media-type GUID form.
constexpr const char* kAudioMajorType = "{73647561-0000-0010-8000-00AA00389B71}";

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Profiles write numbers in decimal; a "0x" prefix is read as hexadecimal.
std::optional<std::uint64_t> number(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr)
        return std::nullopt;
    std::string text = attr.value();
    text.erase(0, text.find_first_not_of(" \t"));
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.erase(0, 2);
    }
    // strtoull accepts a minus sign and wraps the value round to a huge one, so a negative number
    // is refused before it gets there.
    if (text.empty() || text[0] == '-')
        return std::nullopt;
    char* end = nullptr;
    // Overflow is told by errno, which strtoull does not clear on success. Text after the digits
    // is ignored: "44100 Hz" gives 44100.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, base);
    if (errno != 0 || end == text.c_str())
        return std::nullopt;
    return value;
}

// Without a match the null node comes back. pugixml lets a null node be searched like any other,
// so lookups can be chained and tested once at the end.
pugi::xml_node findChildIgnoringCase(const pugi::xml_node& parent, std::string_view name)
{
    for (pugi::xml_node child : parent.children())
        if (equalsIgnoringCase(child.name(), name))
            return child;
    return {};
}

} // namespace

// For example, 16000 bit/s at 96000 Hz with 6 channels becomes 24000 bit/s at 48000 Hz with 2.
WmProfile WmProfile::encodable() const
{
    WmProfile p = *this;
    p.bitrate = std::max(p.bitrate, kMinBitrate);
    p.sampleRate = std::min(p.sampleRate, kMaxSampleRate);
    p.channels = std::min(p.channels, kMaxChannels);
    return p;
}

WmProfile parseProfile(const void* data, std::size_t size)
{
    pugi::xml_document doc;
    // encoding_auto tells UTF-16 from UTF-8 by the byte-order mark or by the first '<'.
    const pugi::xml_parse_result parsed
        = doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        throw WmfError(
            WmfError::Kind::BadProfile, std::string("the profile is not XML: ") + parsed.description());
    const pugi::xml_node profile = findChildIgnoringCase(doc, "profile");
    if (!profile)
        throw WmfError(WmfError::Kind::BadProfile, "the profile has no <profile> element");

    for (pugi::xml_node stream : profile.children()) {
        if (!equalsIgnoringCase(stream.name(), "streamconfig"))
            continue;
        // A stream that names no major type is still tried; whether it has a WAVEFORMATEX then
        // decides.
        const pugi::xml_attribute major = stream.attribute("majortype");
        if (major && !equalsIgnoringCase(major.value(), kAudioMajorType))
            continue;
        const pugi::xml_node mediaType = findChildIgnoringCase(stream, "wmmediatype");
        const pugi::xml_node wave = findChildIgnoringCase(mediaType, "WAVEFORMATEX");
        if (!wave)
            continue;

        WmProfile result;
        result.name = profile.attribute("name").value();
        const auto rate = number(wave, "nSamplesPerSec");
        const auto channels = number(wave, "nChannels");
        auto bitrate = number(stream, "bitrate");
        if (!bitrate || *bitrate == 0) {
            // The wave format counts bytes: 16000 bytes per second stand for 128000 bit/s.
            if (const auto bytesPerSecond = number(wave, "nAvgBytesPerSec"))
                bitrate = *bytesPerSecond * 8;
        }
        // The limits are tested on the 64-bit values, before the casts below narrow them. A stream
        // that fails here ends the parse; later streams are not tried.
        if (!rate || *rate == 0 || *rate > 384000 || !channels || *channels == 0 || *channels > 8 || !bitrate
            || *bitrate == 0 || *bitrate > 10'000'000)
            throw WmfError(WmfError::Kind::BadProfile,
                "the profile's audio stream has no usable sample rate, channel count or bitrate");
        result.sampleRate = static_cast<std::uint32_t>(*rate);
        result.channels = static_cast<std::uint16_t>(*channels);
        result.bitrate = static_cast<std::uint32_t>(*bitrate);
        return result;
    }
    throw WmfError(WmfError::Kind::BadProfile, "the profile describes no audio stream");
}

WmProfile loadProfile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw WmfError(WmfError::Kind::CannotOpen, "cannot open the profile " + file.string(), errno);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        throw WmfError(WmfError::Kind::CannotOpen, "cannot open the profile " + file.string(), ec.value());
    // The limit of 1 MiB is tested before the buffer is allocated, so a wrong file cannot ask for
    // a huge one.
    if (size > 1024 * 1024)
        throw WmfError(WmfError::Kind::BadProfile, "the profile " + file.string() + " is too large");
    std::vector<char> text(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that shrank after its size was taken is caught here instead of being parsed with
    // zeros at its end.
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        throw WmfError(WmfError::Kind::CannotRead, "cannot read the whole profile " + file.string());
    return parseProfile(text.data(), text.size());
}

} // namespace platform::wmf
