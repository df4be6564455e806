/*
 * Exercises the ADPCM and PCM codec on three levels: the format block the encoder builds, the
 * types the filter accepts and offers, and whole streams sent through it in a FilterHarness. The
 * stream tests attach a filter with an input type, run the graph, push bytes, send end of stream
 * and wait for it before they read what the harness collected. Two helpers call the block encoder
 * and decoder directly, which gives the stream tests a reference that does not pass through the
 * filter. The last test looks the codecs up in the filter catalogue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/media/FilterCatalog.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/acm/AcmCodecFilter.h"
#include "platform/media/acm/AcmCodecs.h"
#include "platform/media/acm/AcmResult.h"
#include "platform/media/acm/AdpcmBlockDecoder.h"
#include "platform/media/acm/AdpcmBlockEncoder.h"
#include "platform/media/testing/FilterHarness.h"
#include "testing/RiffBuilder.h"

using namespace media;
using namespace media::acm;
using namespace media_testing;
using namespace std::chrono_literals;
using testing_support::pcmBytes;
using testing_support::sineSamples;
using Conversion = AcmCodecFilter::Conversion;

namespace {

// REFERENCE_TIME counts units of 100 ns, so sample counts become times as count * kSecond / rate.
constexpr REFERENCE_TIME kSecond = 10'000'000;

std::vector<std::int16_t> asSamples(const std::vector<std::uint8_t>& bytes)
{
    // An odd last byte is dropped: 5 bytes give 2 samples. The copy avoids reading the byte buffer
    // through a pointer of another type.
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Signal to noise of `decoded` against `original` over the original's length, in dB.
double snrDb(const std::vector<std::int16_t>& original, const std::vector<std::int16_t>& decoded)
{
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        // Samples missing from a short output count as zero, so they raise the noise instead of
        // being read past the end.
        const double d = i < decoded.size() ? decoded[i] : 0.0;
        signal += double(original[i]) * original[i];
        noise += (original[i] - d) * (original[i] - d);
    }
    // The floor of 1.0 keeps identical signals from dividing by zero.
    return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

// Pushes the bytes in pieces of `piece` bytes, so the codec sees blocks split across samples.
void pushInPieces(FilterHarness& h, const std::vector<std::uint8_t>& bytes, std::size_t piece)
{
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece takes what is left: 44100 bytes in pieces of 3002 make 14 full pieces and
        // one of 2072. A failed assertion here leaves only this helper, and the calling test goes
        // on.
        const std::size_t n = std::min(piece, bytes.size() - at);
        ASSERT_EQ(h.push(std::span(bytes.data() + at, n)), S_OK);
    }
}

// Encodes mono 22050 Hz samples in one call. `adpcm` receives the encoder's format, which
// decodeWhole needs to read the blocks, and stays untouched when the encoder does not open.
std::vector<std::uint8_t> encodeWhole(const std::vector<std::int16_t>& pcm, WaveFormat& adpcm)
{
    auto encoder = AdpcmBlockEncoder::open(WaveFormat::pcm(22050, 1, 16));
    EXPECT_TRUE(encoder);
    std::vector<std::uint8_t> out;
    // ASSERT macros need a function that returns void, so the failed open is recorded by EXPECT
    // and left by hand before the null encoder is used.
    if (!encoder)
        return out;
    const auto bytes = pcmBytes(pcm);
    EXPECT_EQ(encoder->convert(bytes, out), S_OK);
    // finish writes the samples that do not fill a block; without it the end of the signal would
    // be missing.
    EXPECT_EQ(encoder->finish(out), S_OK);
    adpcm = encoder->outputFormat();
    return out;
}

// Decodes the blocks directly with the codec. The result also holds the samples that filled up the
// last block, since nothing here cuts it to the original length.
std::vector<std::int16_t> decodeWhole(const WaveFormat& adpcm, const std::vector<std::uint8_t>& blocks)
{
    auto decoder = AdpcmBlockDecoder::open(adpcm);
    EXPECT_TRUE(decoder);
    std::vector<std::uint8_t> out;
    if (!decoder)
        return {};
    EXPECT_EQ(decoder->convert(blocks, out), S_OK);
    EXPECT_EQ(decoder->finish(out), S_OK);
    return asSamples(out);
}

} // namespace

// The format block is what a WAV file of the Windows codec carries: tag 2, 4 bits, the block
// size for the rate, samples a block and the seven coefficient pairs in the extra bytes, and
// the byte rate the blocks really take.
TEST(AdpcmFormat, FollowsTheRateAndChannels)
{
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
        std::uint16_t blockAlign;
        std::uint16_t samplesPerBlock;
    };
    // Each channel has a 7-byte header in the block that already holds two samples, and every
    // further byte holds two more: 512 bytes mono give (512 - 7) * 2 + 2 = 1012. Stereo at 22050
    // Hz doubles the block and keeps the 1012.
    for (const Case c :
        { Case { 8000, 1, 256, 500 }, Case { 11025, 1, 256, 500 }, Case { 16000, 1, 512, 1012 },
            Case { 22050, 1, 512, 1012 }, Case { 22050, 2, 1024, 1012 }, Case { 44100, 1, 1024, 2036 } }) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        const auto f = AdpcmBlockEncoder::formatFor(c.rate, c.channels);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->formatTag, WAVE_FORMAT_ADPCM);
        EXPECT_EQ(f->channels, c.channels);
        EXPECT_EQ(f->samplesPerSec, c.rate);
        EXPECT_EQ(f->blockAlign, c.blockAlign);
        EXPECT_EQ(f->bitsPerSample, 4);
        // The division rounds down: 22050 * 512 / 1012 is 11155.7 and gives 11155.
        EXPECT_EQ(f->avgBytesPerSec, c.rate * c.blockAlign / c.samplesPerBlock);
        // Two bytes for the samples a block, two for the number of pairs, and seven pairs of two
        // 16-bit values: 2 + 2 + 28 = 32.
        ASSERT_EQ(f->extra.size(), 32u);
        // The fields are stored low byte first, so 1012 is F4 03.
        EXPECT_EQ(f->extra[0] | f->extra[1] << 8, c.samplesPerBlock);
        EXPECT_EQ(f->extra[2] | f->extra[3] << 8, 7) << "seven coefficient pairs";
        const std::int16_t first[2]
            = { std::int16_t(f->extra[4] | f->extra[5] << 8), std::int16_t(f->extra[6] | f->extra[7] << 8) };
        EXPECT_EQ(first[0], 256);
        EXPECT_EQ(first[1], 0);
    }
    EXPECT_EQ(AdpcmBlockEncoder::formatFor(22050, 3), std::nullopt);
    // 22050 Hz mono: 11155 bytes a second, not FFmpeg's own figure.
    EXPECT_EQ(AdpcmBlockEncoder::formatFor(22050, 1)->avgBytesPerSec, 11155u);
}

// Each codec takes only what it converts, and says what it gives.
TEST(AcmCodecFilter, TakesOnlyWhatItConverts)
{
    WaveFormat adpcmMono = *AdpcmBlockEncoder::formatFor(22050, 1);
    WaveFormat badAdpcm = adpcmMono;
    badAdpcm.blockAlign = 7; // no room behind the block header
    // An empty `output` means that the filter must refuse the input.
    struct Case {
        const char* name;
        Conversion conversion;
        MediaType input;
        std::optional<WaveFormat> output;
    };
    const std::vector<Case> cases = {
        { "PCM mono to ADPCM", Conversion::ToMsAdpcm, MediaType::pcm(22050, 1, 16), adpcmMono },
        { "PCM stereo to ADPCM", Conversion::ToMsAdpcm, MediaType::pcm(22050, 2, 16),
            AdpcmBlockEncoder::formatFor(22050, 2) },
        { "8-bit PCM", Conversion::ToMsAdpcm, MediaType::pcm(22050, 1, 8), std::nullopt },
        { "ADPCM again", Conversion::ToMsAdpcm, MediaType::audio(adpcmMono), std::nullopt },
        { "three channels", Conversion::ToMsAdpcm, MediaType::pcm(22050, 3, 16), std::nullopt },
        { "ADPCM to PCM", Conversion::ToPcm, MediaType::audio(adpcmMono), WaveFormat::pcm(22050, 1, 16) },
        { "PCM stays PCM", Conversion::ToPcm, MediaType::pcm(16000, 1, 16), WaveFormat::pcm(16000, 1, 16) },
        { "ADPCM without room in a block", Conversion::ToPcm, MediaType::audio(badAdpcm), std::nullopt },
        { "8-bit PCM to PCM", Conversion::ToPcm, MediaType::pcm(22050, 1, 8), std::nullopt },
        { "a file stream", Conversion::ToPcm, MediaType::stream(STREAM_SUBTYPE_WAVE), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcmCodecFilter filter(c.conversion);
        const auto out = filter.outputTypeFor(c.input);
        // Stops the test on a mismatch, so that the comparison below has a value on both sides or
        // is skipped on both.
        ASSERT_EQ(out.has_value(), c.output.has_value());
        if (out) {
            EXPECT_EQ(out->format, c.output);
        }
        // The input pin must agree with outputTypeFor: it accepts a type exactly when there is an
        // output for it, otherwise a connection could succeed with nothing to offer downstream.
        EXPECT_EQ(filter.input().checkMediaType(c.input) == S_OK, c.output.has_value());
    }
}

// PCM pushed in pieces that split blocks comes out as whole 512-byte blocks with continuous
// times, the last one filled up, and decodes back close to the original.
TEST(AcmCodecFilter, EncodesWholeBlocksThatDecodeBackClose)
{
    FilterHarness h;
    auto filter = std::make_shared<AcmCodecFilter>(Conversion::ToMsAdpcm);
    ASSERT_EQ(h.attach(filter, MediaType::pcm(22050, 1, 16)), S_OK);
    const WaveFormat adpcm = *filter->output().connectionMediaType().format;
    EXPECT_EQ(adpcm, *AdpcmBlockEncoder::formatFor(22050, 1));

    const auto pcm = sineSamples(440.0, 22050, 1.0); // 22050 samples: 21 blocks and a part
    ASSERT_EQ(h.run(), S_OK);
    // 3002 bytes are 1501 samples, one and a half blocks roughly, so the filter has to carry a
    // remainder from push to push.
    pushInPieces(h, pcmBytes(pcm), 3002);
    ASSERT_EQ(h.endOfStream(), S_OK);
    ASSERT_TRUE(h.output().waitForEndOfStream(5s));

    const auto samples = h.output().samples();
    ASSERT_FALSE(samples.empty());
    REFERENCE_TIME expected = 0;
    for (const CollectedSample& s : samples) {
        // A sample may carry several blocks, but never a part of one.
        EXPECT_EQ(s.bytes.size() % 512, 0u);
        EXPECT_EQ(s.start, expected);
        expected = s.stop;
    }
    EXPECT_TRUE(samples.front().discontinuity);
    const auto blocks = h.output().allBytes();
    // 21 blocks take 21252 samples; the other 798 go into a 22nd block with 214 samples of fill.
    EXPECT_EQ(blocks.size(), 22u * 512);
    // The end time counts the fill too and comes from the total: 22264 samples end at 10097052.
    // Adding up 22 block times, each rounded down to 458956, would end 20 units early.
    EXPECT_EQ(expected, REFERENCE_TIME(22 * 1012) * kSecond / 22050);

    const auto decoded = decodeWhole(adpcm, blocks);
    EXPECT_EQ(decoded.size(), 22u * 1012);
    EXPECT_GT(snrDb(pcm, decoded), 30.0) << "4-bit ADPCM keeps a pure tone near 38 dB";
    // The first eight samples of fill are left out, which gives the predictor room to settle after
    // the tone.
    for (std::size_t i = pcm.size() + 8; i < decoded.size(); ++i)
        ASSERT_LT(std::abs(decoded[i]), 600) << "the fill after the end is silence, at " << i;
}

// ADPCM blocks split across samples decode to the PCM they hold; PCM passes through unchanged.
TEST(AcmCodecFilter, DecodesToPcmAndPassesPcmThrough)
{
    const auto pcm = sineSamples(1000.0, 22050, 0.5);
    WaveFormat adpcm;
    const auto blocks = encodeWhole(pcm, adpcm);
    // ADPCM loses detail, so the filter is compared with the codec's own decoding, not with `pcm`.
    // The 11025 samples fill 11 blocks, and the decoded length is therefore 11132.
    const auto expected = decodeWhole(adpcm, blocks);

    struct Case {
        const char* name;
        MediaType input;
        std::vector<std::uint8_t> bytes;
        std::vector<std::int16_t> output;
    };
    for (const Case& c : { Case { "ADPCM", MediaType::audio(adpcm), blocks, expected },
             Case { "PCM", MediaType::pcm(22050, 1, 16), pcmBytes(pcm), pcm } }) {
        SCOPED_TRACE(c.name);
        FilterHarness h;
        auto filter = std::make_shared<AcmCodecFilter>(Conversion::ToPcm);
        ASSERT_EQ(h.attach(filter, c.input), S_OK);
        EXPECT_EQ(filter->output().connectionMediaType(), MediaType::pcm(22050, 1, 16));
        ASSERT_EQ(h.run(), S_OK);
        // 700 bytes hold one 512-byte block and 188 bytes of the next, so the decoder must join
        // blocks across pushes.
        pushInPieces(h, c.bytes, 700);
        ASSERT_EQ(h.endOfStream(), S_OK);
        ASSERT_TRUE(h.output().waitForEndOfStream(5s));
        EXPECT_EQ(asSamples(h.output().allBytes()), c.output);
    }
}

// After a flush the half block that waited is gone, and the output continues from the time of
// the first sample after it.
TEST(AcmCodecFilter, AFlushDropsWhatWaitedAndRestartsTheTimes)
{
    FilterHarness h;
    auto filter = std::make_shared<AcmCodecFilter>(Conversion::ToMsAdpcm);
    ASSERT_EQ(h.attach(filter, MediaType::pcm(22050, 1, 16)), S_OK);
    ASSERT_EQ(h.run(), S_OK);
    const auto tone = pcmBytes(sineSamples(440.0, 22050, 1500.0 / 22050));
    ASSERT_EQ(h.push(tone), S_OK); // one block out, 488 samples waiting
    // Read without waiting, so this relies on the block being delivered before push returns.
    ASSERT_EQ(h.output().sampleCount(), 1u);

    ASSERT_EQ(h.source().pushBeginFlush(), S_OK);
    ASSERT_EQ(h.source().pushEndFlush(), S_OK);
    const REFERENCE_TIME seekTo = 3 * kSecond;
    const auto block = pcmBytes(sineSamples(440.0, 22050, 1012.0 / 22050));
    // The new start time is far from the 458956 at which the first block ended, so times that
    // merely ran on would show.
    ASSERT_EQ(h.push(block, seekTo, seekTo + 1012 * kSecond / 22050), S_OK);
    ASSERT_EQ(h.endOfStream(), S_OK);
    ASSERT_TRUE(h.output().waitForEndOfStream(5s));

    const auto samples = h.output().samples();
    // The collector keeps the block from before the flush, hence two. Had the 488 samples
    // survived, 1500 would be waiting and the end of stream would add a third.
    ASSERT_EQ(samples.size(), 2u) << "exactly one block for the 1012 samples after the flush";
    EXPECT_EQ(samples[1].start, seekTo);
    EXPECT_TRUE(samples[1].discontinuity);
}

// A block the codec cannot read ends the stream with an error instead of passing on noise.
TEST(AcmCodecFilter, ABlockItCannotDecodeAbortsTheStream)
{
    FilterHarness h;
    const WaveFormat adpcm = *AdpcmBlockEncoder::formatFor(22050, 1);
    ASSERT_EQ(h.attach(std::make_shared<AcmCodecFilter>(Conversion::ToPcm), MediaType::audio(adpcm)), S_OK);
    ASSERT_EQ(h.run(), S_OK);
    std::vector<std::uint8_t> block(512, 0);
    block[0] = 9; // the predictor index: only 0 to 6 name a coefficient pair
    // The failure comes back to whoever pushes, and the graph is told separately by the event
    // below.
    EXPECT_TRUE(failed(h.push(block)));
    MediaEvent event;
    ASSERT_TRUE(h.waitForEvent(EC_ERRORABORT, 5s, &event));
    EXPECT_EQ(event.param1, kInvalidFileFormat);
}

TEST(AcmCodecs, AreListedAsAudioCompressors)
{
    registerAcmCodecs();
    std::vector<std::string> names;
    for (const auto& entry : FilterCatalog::instance().entries(FilterCategory::AudioCompressor))
        names.push_back(entry.friendlyName);
    // Searches by name instead of comparing the whole list, because the catalogue is shared and
    // may hold other entries in any order.
    EXPECT_NE(std::find(names.begin(), names.end(), "Microsoft ADPCM"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "PCM"), names.end());
}
