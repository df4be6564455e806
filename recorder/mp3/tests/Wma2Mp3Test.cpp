#include <gtest/gtest.h>

#include "Mp3Probe.h"
#include "mp3/KLameEncoder.h"
#include "platform/wmf/WmaWriter.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

namespace {

using namespace zavrec;
namespace fs = std::filesystem;

const fs::path kLameLibrary = TELLORA_LAME_LIBRARY;
using mp3_probe::kFrame;

class Wma2Mp3Test : public ::testing::Test {
protected:
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("wma2mp3");

    fs::path wma(const std::string& name, std::uint32_t rate, std::uint16_t channels)
    {
        const auto pcm = testing_support::sineSamples(440.0, rate, 1.0, 10000.0, channels);
        platform::wmf::WmaWriter writer(dir / name, { "", rate, channels, 48000, "" }, { rate, channels });
        writer.write(pcm.data(), pcm.size() / channels);
        writer.finish();
        return dir / name;
    }
};

// Two channels are mixed into the one the encoding takes. Handed over interleaved they would
// come out twice as long and an octave lower.
TEST_F(Wma2Mp3Test, EncodesMonoWhateverTheSourceChannels)
{
    testing_support::writePcmWav(
        dir / "stereo.wav", 22050, 2, testing_support::sineSamples(440.0, 22050, 1.0, 10000.0, 2));
    struct Case {
        const char* name;
        fs::path source;
    };
    const Case cases[] = {
        { "mono WMA", wma("mono.wma", 22050, 1) },
        { "stereo WMA", wma("stereo.wma", 44100, 2) },
        { "stereo WAV", dir / "stereo.wav" },
    };
    for (const Case& tc : cases) {
        KLameEncoder encoder(kLameLibrary);
        std::vector<std::pair<fs::path, fs::path>> copies;
        const fs::path mp3
            = dir / (tc.source.stem().string() + "-" + tc.source.extension().string().substr(1) + ".mp3");
        ASSERT_EQ(encoder.wma2mp3(tc.source, mp3,
                      [&](const fs::path& from, const fs::path& to) { copies.emplace_back(from, to); }),
            0)
            << tc.name << ": " << encoder.errorText();
        EXPECT_EQ(copies, (std::vector<std::pair<fs::path, fs::path>> { { tc.source, mp3 } })) << tc.name;

        const auto info = mp3_probe::probe(mp3);
        ASSERT_TRUE(info) << tc.name;
        EXPECT_EQ(info->channels, 1) << tc.name;
        EXPECT_EQ(info->sampleRate, 22050) << tc.name;
        const auto tone = mp3_probe::measureTone(mp3_probe::decode(mp3), 22050);
        EXPECT_NEAR(tone.seconds, 1.0, 2 * kFrame) << tc.name;
        EXPECT_NEAR(tone.frequency, 440.0, 10.0) << tc.name;
    }
}

TEST_F(Wma2Mp3Test, AnUnreadableSourceFailsWithoutOutputOrTagCopy)
{
    testing_support::writeFileBytes(dir / "junk.wma", testing_support::Bytes(5000, 0x5a));
    for (const fs::path& source : { dir / "missing.wma", dir / "junk.wma" }) {
        KLameEncoder encoder(kLameLibrary);
        bool copied = false;
        EXPECT_EQ(encoder.wma2mp3(
                      source, dir / "out.mp3", [&](const fs::path&, const fs::path&) { copied = true; }),
            ZAVREC_E_WMA_OPEN)
            << source;
        EXPECT_FALSE(copied);
        EXPECT_FALSE(fs::exists(dir / "out.mp3"));
    }
}

} // namespace
