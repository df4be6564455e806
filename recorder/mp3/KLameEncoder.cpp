/*
 * Encodes PCM samples from a WAV file, a decoded WMA source or a caller's function into MP3, with
 * an encoder library loaded for the call. The three public conversions share one path: prepare
 * resets the results and readies the library, then encode pulls chunks through a SampleReader
 * until it answers 0. Encoded bytes go to a working file, which the library completes with its
 * Info frame before commit puts it in the target's place. Failures come back as result codes with
 * their words in fError, and standard exceptions are turned into codes too.
 */
#include "mp3/KLameEncoder.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "mp3/KLameLibrary.h"
#include "mp3/KWavFileReader.h"
#include "mp3/MonoMix.h"
#include "mp3/Mp3OutputFile.h"
#include "platform/lame/LameEncInterface.h"
#include "wma/KWmaPcmReader.h"

namespace zavrec {

namespace {

// The source is not 16-bit PCM with the channels the encoding takes.
constexpr ResultCode kUnsupportedAudio = static_cast<ResultCode>(0x8004025Cu);
// Answered when a standard exception other than std::bad_alloc ends a conversion.
constexpr ResultCode kUnexpected = static_cast<ResultCode>(0x8000FFFFu);

// Bounds on what a library may ask for; anything larger is a broken library, not a need.
constexpr std::uint32_t kMaxChunkSamples = 1u << 22;
// At both bounds the samples take 4,194,304 * 2 bytes = 8 MiB and the encoded bytes 64 MiB, so
// encode's two buffers hold at most 72 MiB.
constexpr std::uint32_t kMaxBufferBytes = 64u << 20;

// Ends the encoder stream on every way out. The be* contract: beCloseStream frees a stream
// unless it was flushed (and asked for the Info frame, which ours always do); such a stream is
// freed by beWriteInfoTag, which with no file name writes nothing.
class StreamGuard {
public:
    explicit StreamGuard(KLameLibrary& library)
        : fLibrary(library)
    {
    }
    // The calls depend on how far encode got: none without a handle, only beCloseStream after a
    // failed chunk, beCloseStream and then beWriteInfoTag when the flushed bytes could not be
    // written, only beWriteInfoTag when output.close failed.
    ~StreamGuard()
    {
        if (!handle || released)
            return;
        if (!closed)
            fLibrary.beCloseStream(handle);
        if (flushed)
            fLibrary.beWriteInfoTag(handle, nullptr);
    }
    StreamGuard(const StreamGuard&) = delete;
    StreamGuard& operator=(const StreamGuard&) = delete;

    HBE_STREAM handle = 0;
    bool flushed = false;
    bool closed = false;
    // Set just before encode's own beWriteInfoTag call, which frees the stream; otherwise the
    // destructor would free the handle a second time.
    bool released = false;

private:
    // Borrowed, so the library must outlive the guard; the conversions declare theirs before they
    // call encode.
    KLameLibrary& fLibrary;
};

BE_CONFIG voiceMessageConfig(std::uint32_t sampleRate)
{
    BE_CONFIG config;
    // Fields not set below reach the encoder as zero instead of stack leftovers.
    std::memset(&config, 0, sizeof config);
    config.dwConfig = BE_CONFIG_LAME;
    config.dwStructVersion = 1;
    config.dwStructSize = sizeof config;
    config.dwSampleRate = sampleRate;
    config.dwReSampleRate = 22050;
    config.nMode = BE_MP3_MODE_MONO;
    // 32 kbit/s is 4,000 bytes for a second of sound whatever the source's rate, so a minute takes
    // about 240,000 bytes.
    config.dwBitrate = 32;
    config.nPreset = LQP_VERYHIGH_QUALITY;
    config.dwMpegVersion = MPEG1;
    config.bCRC = 1;
    config.bOriginal = 1;
    // Asks for the Info frame. StreamGuard and the end of encode rely on it when they leave a
    // flushed stream for beWriteInfoTag to free.
    config.bWriteVBRHeader = 1;
    config.bNoRes = 1;
    return config;
}

} // namespace

KLameEncoder::KLameEncoder(std::filesystem::path lameLibrary)
    : fLameLibrary(std::move(lameLibrary))
{
}

// The text is taken by value, so encode can pass fError itself when a reader has already described
// its failure.
ResultCode KLameEncoder::fail(ResultCode code, std::string text)
{
    fError = std::move(text);
    return code;
}

ResultCode KLameEncoder::prepare(KLameLibrary& library, const std::filesystem::path& mp3)
{
    fError.clear();
    fSamplesEncoded = 0;
    fBytesWritten = 0;
    if (mp3.empty())
        return fail(ZAVREC_E_MP3_PATH, "no MP3 file name was given");
    // The library object lives in the calling conversion and goes when that returns, so its text
    // is copied into fError here.
    if (const ResultCode r = library.load(fLameLibrary); r != 0)
        return fail(r, library.errorText());
    BE_VERSION version;
    std::memset(&version, 0, sizeof version);
    library.beVersion(&version);
    if (version.byMajorVersion != 3)
        return fail(ZAVREC_E_LAME_VERSION,
            "the MP3 encoder reports version " + std::to_string(version.byMajorVersion) + "."
                + std::to_string(version.byMinorVersion) + "; version 3 is needed");
    return 0;
}

ResultCode KLameEncoder::wav2mp3(const std::filesystem::path& wav, const std::filesystem::path& mp3,
    bool recordingGraphBuilt, const SetIdle& setIdle)
{
    try {
        KLameLibrary library;
        if (const ResultCode r = prepare(library, mp3); r != 0)
            return r;
        KWavFileReader reader;
        if (const ResultCode r = reader.open(wav); r != 0)
            return fail(r, "\"" + wav.string() + "\" cannot be read as a WAV file");
        const auto& format = reader.format();
        // The reader also opens 8-bit and multi-channel files, but encode treats each value as one
        // 16-bit mono sample: interleaved stereo would come out at half speed.
        if (format.channels != 1 || format.bitsPerSample != 16)
            return fail(kUnsupportedAudio, "\"" + wav.string() + "\" is not 16-bit mono PCM");

        const ResultCode result = encode(
            library,
            [&reader](std::int16_t* buffer, std::int64_t max) { return reader.readSamples(buffer, max); },
            format.sampleRate, WAV_E_READ_FAULT, mp3);
        reader.close();
        if (result != 0)
            return result;
        // The MP3 is already in place here, so a failure answered by setIdle does not undo it.
        return recordingGraphBuilt || !setIdle ? 0 : setIdle();
    } catch (const std::bad_alloc&) {
        return fail(ZAVREC_E_BUFFERS, "out of memory");
    } catch (const std::exception& e) {
        return fail(kUnexpected, e.what());
    }
}

ResultCode KLameEncoder::wma2mp3(
    const std::filesystem::path& wma, const std::filesystem::path& mp3, const TagCopy& copyTags)
{
    try {
        KLameLibrary library;
        if (const ResultCode r = prepare(library, mp3); r != 0)
            return r;
        KWmaPcmReader reader;
        std::uint32_t sampleRate = 0;
        std::uint16_t channels = 0;
        if (!reader.openWmaPcm(wma, sampleRate, channels))
            return fail(ZAVREC_E_WMA_OPEN, reader.errorText());
        if (channels == 0)
            return fail(ZAVREC_E_WMA_OPEN, "\"" + wma.string() + "\" has no audio channels");

        // The encoding is mono: several channels are mixed down, never handed over interleaved.
        std::vector<std::int16_t> frames;
        auto read = [&](std::int16_t* buffer, std::int64_t max) -> std::int64_t {
            // The WMA reader counts single values, encode counts frames. For max = 1000 and two
            // channels, 2,000 values are wanted; if the source ends after 1,500, the answer is 750
            // frames and the next call answers 0.
            const std::size_t wanted = static_cast<std::size_t>(max) * channels;
            if (channels > 1)
                frames.resize(wanted);
            std::int16_t* target = channels > 1 ? frames.data() : buffer;
            std::size_t got = 0;
            // One read may bring less than asked for, so reading goes on until the chunk is full
            // or the reader has no more.
            while (got < wanted) {
                const std::int32_t n
                    = reader.readWmaPcm(target + got, static_cast<std::int32_t>(wanted - got), nullptr);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            // The reader answers 0 both at the end and after a failure; only the end is an end.
            if (reader.lastError() != 0) {
                // encode reports this text in place of its general one. Whatever was decoded for
                // this chunk is dropped.
                fError = reader.errorText();
                return -1;
            }
            if (channels > 1)
                mixToMono(frames.data(), got / channels, channels, buffer);
            return static_cast<std::int64_t>(got / channels);
        };
        const ResultCode result = encode(library, read, sampleRate, ZAVREC_E_WMA_OPEN, mp3);
        reader.closeWmaPcm();
        if (result != 0)
            return result;
        // Tags are copied only after commit, since the target does not hold the new MP3 before
        // that. The callback returns nothing, so it can change the result only by throwing.
        if (copyTags)
            copyTags(wma, mp3);
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(ZAVREC_E_BUFFERS, "out of memory");
    } catch (const std::exception& e) {
        return fail(kUnexpected, e.what());
    }
}

ResultCode KLameEncoder::encodeSamples(
    const SampleReader& read, std::uint32_t sampleRate, const std::filesystem::path& mp3)
{
    try {
        KLameLibrary library;
        if (const ResultCode r = prepare(library, mp3); r != 0)
            return r;
        return encode(library, read, sampleRate, WAV_E_READ_FAULT, mp3);
    } catch (const std::bad_alloc&) {
        return fail(ZAVREC_E_BUFFERS, "out of memory");
    } catch (const std::exception& e) {
        return fail(kUnexpected, e.what());
    }
}

ResultCode KLameEncoder::encode(KLameLibrary& library, const SampleReader& read, std::uint32_t sampleRate,
    ResultCode readFailure, const std::filesystem::path& mp3)
{
    // Declared before the stream guard and so destroyed after it: on an early return the encoder
    // stream is ended first, then the working file is discarded.
    Mp3OutputFile output;
    if (!output.create(mp3))
        return fail(ZAVREC_E_OUTPUT_CREATE, "\"" + mp3.string() + "\" cannot be created");

    BE_CONFIG config = voiceMessageConfig(sampleRate);
    std::uint32_t chunkSamples = 0;
    std::uint32_t bufferSize = 0;
    StreamGuard stream(library);
    // A stream handed out with a chunk size of 0 also counts as refused; the guard then closes it.
    if (library.beInitStream(&config, &chunkSamples, &bufferSize, &stream.handle) != BE_ERR_SUCCESSFUL
        || !stream.handle || chunkSamples == 0)
        return fail(ZAVREC_E_ENCODER_INIT, "the MP3 encoder refused the settings");
    if (chunkSamples > kMaxChunkSamples || bufferSize == 0 || bufferSize > kMaxBufferBytes)
        return fail(ZAVREC_E_BUFFERS, "the MP3 encoder asked for unusable buffer sizes");

    std::vector<std::int16_t> samples(chunkSamples);
    std::vector<std::uint8_t> encoded(bufferSize);
    for (;;) {
        const std::int64_t count = read(samples.data(), chunkSamples);
        // A reader that claims more than the chunk holds is treated as failed, because the count
        // is passed on to the encoder as the length of samples.
        if (count < 0 || count > chunkSamples)
            return fail(readFailure, fError.empty() ? "reading the samples failed" : fError);

        std::uint32_t length = 0;
        // The end of the source: the encoder may still hold back output, which must be written
        // before the stream is closed. An empty source gets here on the first pass.
        if (count == 0) {
            if (library.beDeinitStream(stream.handle, encoded.data(), &length) != BE_ERR_SUCCESSFUL
                || length > bufferSize)
                return fail(ZAVREC_E_ENCODER_FLUSH, "the MP3 encoder failed to finish the stream");
            stream.flushed = true;
            if (!output.write(encoded.data(), length))
                return fail(ZAVREC_E_WRITE_SHORT, "writing \"" + mp3.string() + "\" failed");
            fBytesWritten += length;
            library.beCloseStream(stream.handle);
            stream.closed = true;
            break;
        }
        if (library.beEncodeChunk(
                stream.handle, static_cast<std::uint32_t>(count), samples.data(), encoded.data(), &length)
                != BE_ERR_SUCCESSFUL
            || length > bufferSize)
            return fail(ZAVREC_E_ENCODE_CHUNK, "the MP3 encoder failed on a chunk of samples");
        if (!output.write(encoded.data(), length))
            return fail(ZAVREC_E_WRITE_SHORT, "writing \"" + mp3.string() + "\" failed");
        // Counts mono samples at the source's rate: one second of 44,100 Hz stereo adds 44,100.
        fSamplesEncoded += count;
        fBytesWritten += length;
    }
    if (!output.close())
        return fail(ZAVREC_E_WRITE_SHORT, "writing \"" + mp3.string() + "\" failed");

    // Any answer but success is a failure: the library's codes are positive and would otherwise
    // pass for success.
    stream.released = true;
    // The library writes the Info frame into the working file by its path, so this has to come
    // after the last write and before commit renames the file.
    if (library.beWriteInfoTag(stream.handle, output.workingPath().c_str()) != BE_ERR_SUCCESSFUL)
        return fail(ZAVREC_E_MP3_PATH, "the MP3 encoder failed to write the Info frame");
    if (!output.commit())
        return fail(ZAVREC_E_OUTPUT_CREATE, "\"" + mp3.string() + "\" cannot be replaced");
    return 0;
}

} // namespace zavrec
