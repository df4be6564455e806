/*
 * Checks how profile text becomes a WmProfile and what encodable() then changes in it. Most tests
 * build the XML in memory and hand parseProfile its raw bytes with their count; loadProfile is
 * called only for the shipped profile and for a missing file. Refusals are expected as a WmfError
 * and told apart by its kind. The tests share only constants and the two builders, so they can run
 * in any order.
 */
#include "platform/wmf/WmProfile.h"
#include "platform/wmf/WmfError.h"

#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using platform::wmf::loadProfile;
using platform::wmf::parseProfile;
using platform::wmf::WmfError;
using platform::wmf::WmProfile;
using testing_support::Bytes;

namespace {

const std::string kAudio = "{73647561-0000-0010-8000-00AA00389B71}";
const std::string kVideo = "{73646976-0000-0010-8000-00AA00389B71}";

// Both arguments are pasted in as they stand. bitrateAttr follows a closing quote, so it has to be
// empty or begin with a space; empty gives a stream that states no bitrate.
std::string audioStream(const std::string& bitrateAttr, const std::string& wave)
{
    return "<streamconfig majortype=\"" + kAudio + "\" streamnumber=\"1\"" + bitrateAttr
        + "><wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\"><WAVEFORMATEX wFormatTag=\"353\" "
        + wave + "/></wmmediatype></streamconfig>";
}

// Turns each char into one 16-bit unit, which holds for ASCII only. '<' (0x3C) becomes 3C 00 in
// little-endian order and 00 3C in big-endian order.
Bytes utf16(const std::string& ascii, bool bigEndian, bool bom)
{
    Bytes out;
    auto put = [&](char16_t c) {
        out.push_back(static_cast<std::uint8_t>(bigEndian ? c >> 8 : c & 0xff));
        out.push_back(static_cast<std::uint8_t>(bigEndian ? c & 0xff : c >> 8));
    };
    // Going through put gives the mark the byte order of the text: FE FF when big-endian, FF FE
    // otherwise.
    if (bom)
        put(0xFEFF);
    for (char c : ascii)
        put(static_cast<char16_t>(c));
    return out;
}

} // namespace

TEST(WmProfile, ShippedVoiceProfileIsMonoAtTheLowestBitrate)
{
    const WmProfile p = loadProfile(TELLORA_SOURCE_DIR "/data/sounds/profiles/wma-mixed.zav.prx");
    EXPECT_EQ(p.sampleRate, 22050u);
    EXPECT_EQ(p.channels, 1);
    EXPECT_EQ(p.bitrate, WmProfile::kMinBitrate);
    // The profile already sits at the minimum, so encodable() has nothing to raise.
    EXPECT_EQ(p.encodable().bitrate, p.bitrate);
}

TEST(WmProfile, ReadsTheAudioStreamInEveryEncoding)
{
    // The video stream comes first and has a WAVEFORMATEX of its own, so a parser that took the
    // first one it met would return 8000 Hz.
    const std::string text = "<profile version=\"589824\" name=\"test\">"
                             "<streamconfig majortype=\""
        + kVideo
        + "\" bitrate=\"500000\"><wmmediatype>"
          "<WAVEFORMATEX nChannels=\"2\" nSamplesPerSec=\"8000\"/></wmmediatype></streamconfig>"
        + audioStream(
            " bitrate=\"32000\"", "nChannels=\"2\" nSamplesPerSec=\"44100\" nAvgBytesPerSec=\"4000\"")
        + "</profile>";
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "UTF-16LE with BOM", utf16(text, false, true) },
        { "UTF-16LE without BOM", utf16(text, false, false) },
        { "UTF-16BE with BOM", utf16(text, true, true) },
        { "UTF-8", Bytes(text.begin(), text.end()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WmProfile p = parseProfile(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(p.name, "test");
        EXPECT_EQ(p.sampleRate, 44100u); // the audio stream, not the video stream before it
        EXPECT_EQ(p.channels, 2);
        EXPECT_EQ(p.bitrate, 32000u); // the stream's bitrate wins over the byte rate
    }
}

TEST(WmProfile, BitrateFallsBackToTheByteRate)
{
    const std::string text = "<profile>"
        + audioStream("", "nChannels=\"1\" nSamplesPerSec=\"16000\" nAvgBytesPerSec=\"2000\"") + "</profile>";
    const WmProfile p = parseProfile(text.data(), text.size());
    // 2000 bytes per second times 8 bits. Parsing keeps this value although it is too low to
    // encode; only encodable() raises it to 24000.
    EXPECT_EQ(p.bitrate, 16000u);
    EXPECT_EQ(p.encodable().bitrate, 24000u);
}

TEST(WmProfile, RefusesTextThatIsNoAudioProfile)
{
    // The last four are well-formed XML with one thing wrong each: the root element, no channels,
    // a negative rate, and neither a bitrate nor a byte rate to derive it from.
    const std::string cases[] = {
        "",
        "not xml at all",
        "<profile/>",
        "<other>" + audioStream(" bitrate=\"32000\"", "nChannels=\"1\" nSamplesPerSec=\"22050\"")
            + "</other>",
        "<profile>" + audioStream(" bitrate=\"32000\"", "nChannels=\"0\" nSamplesPerSec=\"22050\"")
            + "</profile>",
        "<profile>" + audioStream(" bitrate=\"32000\"", "nChannels=\"1\" nSamplesPerSec=\"-5\"")
            + "</profile>",
        "<profile>" + audioStream("", "nChannels=\"1\" nSamplesPerSec=\"22050\"") + "</profile>",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        try {
            parseProfile(text.data(), text.size());
            // Does not leave the test, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const WmfError& e) {
            EXPECT_EQ(e.kind(), WmfError::Kind::BadProfile);
        }
    }
}

TEST(WmProfile, EncodableKeepsWhatTheEncoderTakesAndClampsTheRest)
{
    struct Case {
        WmProfile in;
        std::uint32_t rate;
        std::uint16_t channels;
        std::uint32_t bitrate;
    };
    // Each field is limited on its own: the third row drops to 48000 Hz and 2 channels but keeps
    // its bitrate.
    const Case cases[] = {
        { { "", 22050, 1, 24000, "" }, 22050, 1, 24000 },
        { { "", 22050, 1, 16000, "" }, 22050, 1, 24000 },
        { { "", 96000, 6, 128000, "" }, 48000, 2, 128000 },
        { { "", 8000, 2, 48000, "" }, 8000, 2, 48000 },
    };
    for (const Case& c : cases) {
        const WmProfile out = c.in.encodable();
        EXPECT_EQ(out.sampleRate, c.rate);
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.bitrate, c.bitrate);
    }
}

TEST(WmProfile, MissingFileCannotBeOpened)
{
    const auto dir = testing_support::TestEnvironment::makeScratchDir();
    try {
        loadProfile(dir / "none.prx");
        FAIL() << "loaded a missing profile";
    } catch (const WmfError& e) {
        // A missing file has to stay distinct from BadProfile, which is for text that was read but
        // describes no audio stream.
        EXPECT_EQ(e.kind(), WmfError::Kind::CannotOpen);
    }
}
