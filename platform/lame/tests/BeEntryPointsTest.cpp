/*
 * Loads the built encoder library with dlopen and drives it only through functions looked up by
 * name, so its exports are tested along with its behaviour. The fixture looks up the five calls
 * that make up an encoding run, and the tests either misuse them one at a time or go through
 * encodeTone, which runs them in order: init, encode per chunk, deinit, close, info tag. The
 * stream handle from init links these calls and is still accepted by beWriteInfoTag after
 * beCloseStream. The last test then inspects the finished file's bytes for frame headers and the
 * Info marker.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/lame/LameEncInterface.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

namespace {

using testing_support::Bytes;

// Owns one dlopen reference, dropped by dlclose when the fixture object goes. A failed dlopen
// leaves the pointer null, and unique_ptr then skips the deleter. Pointers obtained through get()
// must not be used after this object is destroyed.
struct Library {
    std::unique_ptr<void, int (*)(void*)> handle { dlopen(TELLORA_LAME_LIBRARY, RTLD_NOW | RTLD_LOCAL),
        dlclose };
    template <typename Fn> Fn get(const char* name) const
    {
        // The cast is unchecked, so Fn has to match the exported function's real signature, and a
        // missing name comes back as null. With glibc a null handle means RTLD_DEFAULT, which
        // would search the whole process instead of failing, so the handle has to be tested first,
        // as SetUp does.
        return reinterpret_cast<Fn>(dlsym(handle.get(), name));
    }
};

BE_CONFIG config(std::uint32_t rate, std::int32_t mode, std::uint32_t kbps)
{
    BE_CONFIG c;
    // Fields not assigned below stay zero, among them dwReSampleRate, which only the voice case of
    // the last test sets.
    std::memset(&c, 0, sizeof c);
    c.dwConfig = BE_CONFIG_LAME;
    c.dwStructVersion = 1;
    c.dwStructSize = sizeof c;
    c.dwSampleRate = rate;
    c.nMode = mode;
    c.dwBitrate = kbps;
    c.nPreset = LQP_VERYHIGH_QUALITY;
    c.bWriteVBRHeader = 1;
    return c;
}

// GoogleTest builds a new fixture object for each test, so every test opens the library itself and
// starts with null pointers until SetUp has run.
class BeEntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can call
        // through the pointers without checking them.
        ASSERT_TRUE(lib.handle) << dlerror();
        init = lib.get<BeInitStreamFn>("beInitStream");
        encode = lib.get<BeEncodeChunkFn>("beEncodeChunk");
        deinit = lib.get<BeDeinitStreamFn>("beDeinitStream");
        close = lib.get<BeCloseStreamFn>("beCloseStream");
        infoTag = lib.get<BeWriteInfoTagFn>("beWriteInfoTag");
        ASSERT_TRUE(init && encode && deinit && close && infoTag);
    }

    // Encodes a tone through the whole call sequence into bytes (appended after prefix), then
    // writes the file and lets beWriteInfoTag finish it.
    Bytes encodeTone(BE_CONFIG c, const std::filesystem::path& file, const Bytes& prefix = {})
    {
        std::uint32_t chunk = 0, bufferSize = 0;
        HBE_STREAM stream = 0;
        EXPECT_EQ(init(&c, &chunk, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
        // Any mode other than mono is fed as two interleaved channels.
        const std::uint16_t channels = c.nMode == BE_MP3_MODE_MONO ? 1 : 2;
        const auto pcm = testing_support::sineSamples(440.0, c.dwSampleRate, 1.0, 8000.0, channels);
        Bytes out = prefix;
        std::vector<std::uint8_t> buffer(bufferSize);
        // The chunk counts single 16-bit samples over all channels, not sample pairs, so it can
        // step straight through the interleaved data. The last piece is cut to what remains: with
        // 2304 per chunk and 5000 samples, the calls would pass 2304, 2304 and 392.
        for (std::size_t at = 0; at < pcm.size(); at += chunk) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, pcm.size() - at));
            std::uint32_t written = 0;
            EXPECT_EQ(encode(stream, n, pcm.data() + at, buffer.data(), &written), BE_ERR_SUCCESSFUL);
            // Only the first `written` bytes belong to this call; the rest of the buffer is left
            // from earlier ones.
            out.insert(out.end(), buffer.begin(), buffer.begin() + written);
        }
        std::uint32_t written = 0;
        // Deinit hands out the bytes the encoder still held back, so they must be appended before
        // the file is written or the end of the tone would be lost. The same buffer, sized by
        // init, serves for them.
        EXPECT_EQ(deinit(stream, buffer.data(), &written), BE_ERR_SUCCESSFUL);
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
        EXPECT_EQ(close(stream), BE_ERR_SUCCESSFUL);
        testing_support::writeFileBytes(file, out);
        // The tag call works on the file by its path, so the complete stream has to be on disk
        // first, and the result is read back from disk because the bytes in `out` do not show what
        // the call changed.
        EXPECT_EQ(infoTag(stream, file.c_str()), BE_ERR_SUCCESSFUL);
        return testing_support::readFileBytes(file);
    }

    Library lib;
    BeInitStreamFn init = nullptr;
    BeEncodeChunkFn encode = nullptr;
    BeDeinitStreamFn deinit = nullptr;
    BeCloseStreamFn close = nullptr;
    BeWriteInfoTagFn infoTag = nullptr;
};

// The size is tested before the comparison, so an offset near or past the end gives false instead
// of reading outside the data. A marker at offset 36 needs at least 40 bytes.
bool hasMarkerAt(const Bytes& bytes, std::size_t offset, const char* marker)
{
    return bytes.size() >= offset + 4 && std::memcmp(bytes.data() + offset, marker, 4) == 0;
}

// An MPEG audio frame starts with eleven set bits: a full 0xff byte and the top three bits of the
// next. The pair ff fb passes, since fb & e0 is e0, while ff 1b does not.
bool isFrameSync(const Bytes& bytes, std::size_t offset)
{
    return bytes.size() > offset + 1 && bytes[offset] == 0xff && (bytes[offset + 1] & 0xe0) == 0xe0;
}

TEST_F(BeEntryPointsTest, ExportsTheSevenEntryPointsAndReportsEngineVersion3)
{
    for (const char* name : { "beInitStream", "beEncodeChunk", "beDeinitStream", "beCloseStream", "beVersion",
             "beWriteVBRHeader", "beWriteInfoTag" })
        EXPECT_NE(dlsym(lib.handle.get(), name), nullptr) << name;
    // The library's own helpers stay private.
    EXPECT_EQ(dlsym(lib.handle.get(), "_ZN11LameRuntime8instanceEv"), nullptr);

    BE_VERSION version;
    // Filled with a pattern so that a major version the call failed to write could not read as 3
    // by chance.
    std::memset(&version, 0xcc, sizeof version);
    lib.get<BeVersionFn>("beVersion")(&version);
    EXPECT_EQ(version.byMajorVersion, 3);
    // Minor versions compare as whole numbers, so engine 3.100 passes because 100 is at least 98.
    EXPECT_GE(version.byMinorVersion, 98);
}

TEST_F(BeEntryPointsTest, InitRefusesBadConfigurations)
{
    struct Case {
        const char* what;
        void (*spoil)(BE_CONFIG&);
        BE_ERR expected;
    };
    // Each entry spoils one field of a configuration that is rebuilt for every round, so a refusal
    // can be traced to that field alone. The lambdas capture nothing, which lets them convert to
    // the plain function pointer in Case.
    const Case cases[] = {
        { "older record type", [](BE_CONFIG& c) { c.dwConfig = BE_CONFIG_MP3; }, BE_ERR_INVALID_FORMAT },
        { "record too short", [](BE_CONFIG& c) { c.dwStructSize = 200; }, BE_ERR_INVALID_FORMAT_PARAMETERS },
        { "no version", [](BE_CONFIG& c) { c.dwStructVersion = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS },
        { "unknown mode", [](BE_CONFIG& c) { c.nMode = 7; }, BE_ERR_INVALID_FORMAT_PARAMETERS },
        { "no sample rate", [](BE_CONFIG& c) { c.dwSampleRate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS },
    };
    for (const Case& tc : cases) {
        BE_CONFIG c = config(22050, BE_MP3_MODE_MONO, 32);
        tc.spoil(c);
        std::uint32_t chunk = 0, size = 0;
        // Starts at 1 so that the check for 0 below proves that a refused init clears the handle
        // and does not merely leave it alone.
        HBE_STREAM stream = 1;
        EXPECT_EQ(init(&c, &chunk, &size, &stream), tc.expected) << tc.what;
        EXPECT_EQ(stream, 0u) << tc.what;
    }
    std::uint32_t chunk = 0, size = 0;
    HBE_STREAM stream = 0;
    EXPECT_EQ(init(nullptr, &chunk, &size, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
}

TEST_F(BeEntryPointsTest, EncodeRefusesMisusedStreams)
{
    BE_CONFIG c = config(44100, BE_MP3_MODE_JSTEREO, 128);
    std::uint32_t chunk = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    ASSERT_EQ(init(&c, &chunk, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
    // An even chunk keeps chunk + 2 even as well, so the oversized call below is refused for its
    // length and not for splitting a sample pair.
    ASSERT_EQ(chunk % 2, 0u);
    // Two samples longer than the chunk, so the buffer really holds as many samples as the
    // oversized call announces.
    std::vector<std::int16_t> pcm(chunk + 2, 0);
    std::vector<std::uint8_t> out(bufferSize);
    std::uint32_t written = 0;
    // Two channels take whole sample pairs, and no more than the chunk the stream asked for.
    EXPECT_EQ(encode(stream, 3, pcm.data(), out.data(), &written), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(encode(stream, chunk + 2, pcm.data(), out.data(), &written), BE_ERR_INVALID_FORMAT_PARAMETERS);
    EXPECT_EQ(encode(0, 2, pcm.data(), out.data(), &written), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(deinit(stream, out.data(), &written), BE_ERR_SUCCESSFUL);
    // The count of 2 is valid in itself; the refusal comes from deinit, which ends encoding even
    // though the stream is not yet closed.
    EXPECT_EQ(encode(stream, 2, pcm.data(), out.data(), &written), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(close(stream), BE_ERR_SUCCESSFUL);
    // A caller that gives up on the file still releases the stream.
    EXPECT_EQ(infoTag(stream, nullptr), BE_ERR_SUCCESSFUL);
}

TEST_F(BeEntryPointsTest, InfoFrameIsWrittenWhereTheEncoderReservedIt)
{
    const auto dir = testing_support::TestEnvironment::makeScratchDir("lame");
    // 128 kbit/s stereo has room for the frame: it opens the stream, right after an ID3v2 tag when
    // the file already carries one; its side information (32 bytes) sits between header and tag.
    const Bytes plain = encodeTone(config(44100, BE_MP3_MODE_JSTEREO, 128), dir / "plain.mp3");
    ASSERT_TRUE(isFrameSync(plain, 0));
    EXPECT_TRUE(hasMarkerAt(plain, 4 + 32, "Info"));

    // An ID3v2 header is 10 bytes long and its last four bytes give the size of what follows,
    // seven bits to a byte. Here that is 20, so the tag takes 10 + 20 = 30 bytes and audio starts
    // at offset 30.
    Bytes id3 = { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20 };
    id3.resize(30, 0);
    const Bytes tagged = encodeTone(config(44100, BE_MP3_MODE_JSTEREO, 128), dir / "tagged.mp3", id3);
    ASSERT_TRUE(isFrameSync(tagged, 30));
    EXPECT_TRUE(hasMarkerAt(tagged, 30 + 4 + 32, "Info"));
    // The tag call must leave the 30 bytes ahead of the audio as they were.
    EXPECT_TRUE(std::equal(id3.begin(), id3.end(), tagged.begin()));

    // 32 kbit/s mono at 22050 Hz has no room for it: the stream starts with audio and carries no tag.
    BE_CONFIG voiceConfig = config(8000, BE_MP3_MODE_MONO, 32);
    // The output rate decides the frame size. A Layer III frame at 22050 Hz holds 576 samples, so
    // 32 kbit/s gives 4000 * 576 / 22050, about 104 bytes, against about 417 for the 128 kbit/s
    // frames above.
    voiceConfig.dwReSampleRate = 22050;
    const Bytes voice = encodeTone(voiceConfig, dir / "voice.mp3");
    ASSERT_TRUE(isFrameSync(voice, 0));
    // At about 104 bytes a frame, 200 bytes cover the whole first frame and most of the second, so
    // a marker is found wherever it sits in the opening frame.
    for (std::size_t at = 0; at + 4 < std::min<std::size_t>(voice.size(), 200); ++at)
        EXPECT_FALSE(hasMarkerAt(voice, at, "Info") || hasMarkerAt(voice, at, "Xing")) << at;
}

} // namespace
