#pragma once

// The C interface of an MP3 encoder library in the lame_enc style: seven exported functions and a
// packed 331-byte configuration record. libtellora-lame implements it over libmp3lame; the
// recorder loads whatever library the Lame setting names and talks to it only through this
// header, so the layout here is the contract between the two and must never change.

#include <cstddef>
#include <cstdint>

extern "C" {

using BE_ERR = std::uint32_t;
// An opaque stream handle, wide enough for a pointer.
using HBE_STREAM = std::uintptr_t;

inline constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
inline constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;
inline constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
inline constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;
// Ours: the Info tag could not be written into the file.
inline constexpr BE_ERR BE_ERR_CANNOT_WRITE = 6;

inline constexpr std::uint32_t BE_CONFIG_MP3 = 0;
inline constexpr std::uint32_t BE_CONFIG_LAME = 256;

inline constexpr std::int32_t BE_MP3_MODE_STEREO = 0;
inline constexpr std::int32_t BE_MP3_MODE_JSTEREO = 1;
inline constexpr std::int32_t BE_MP3_MODE_DUALCHANNEL = 2;
inline constexpr std::int32_t BE_MP3_MODE_MONO = 3;

inline constexpr std::uint32_t MPEG1 = 1;
inline constexpr std::uint32_t MPEG2 = 0;

// Quality presets (nPreset).
inline constexpr std::int32_t LQP_NOPRESET = -1;
inline constexpr std::int32_t LQP_NORMAL_QUALITY = 0;
inline constexpr std::int32_t LQP_LOW_QUALITY = 1;
inline constexpr std::int32_t LQP_HIGH_QUALITY = 2;
inline constexpr std::int32_t LQP_VOICE_QUALITY = 3;
inline constexpr std::int32_t LQP_R3MIX = 4;
inline constexpr std::int32_t LQP_VERYHIGH_QUALITY = 5;

// Variable bit rate methods (nVbrMethod).
inline constexpr std::int32_t VBR_METHOD_NONE = -1;
inline constexpr std::int32_t VBR_METHOD_DEFAULT = 0;
inline constexpr std::int32_t VBR_METHOD_OLD = 1;
inline constexpr std::int32_t VBR_METHOD_NEW = 2;
inline constexpr std::int32_t VBR_METHOD_MTRH = 3;
inline constexpr std::int32_t VBR_METHOD_ABR = 4;

#pragma pack(push, 1)

// The configuration record of beInitStream. Callers zero it, set dwConfig to BE_CONFIG_LAME,
// dwStructVersion to 1 and dwStructSize to sizeof(BE_CONFIG), then the fields they need.
struct BE_CONFIG {
    std::uint32_t dwConfig;
    std::uint32_t dwStructVersion;
    std::uint32_t dwStructSize;
    std::uint32_t dwSampleRate; // of the samples handed to beEncodeChunk
    std::uint32_t dwReSampleRate; // of the MP3 stream; 0 lets the encoder choose
    std::int32_t nMode; // BE_MP3_MODE_*; mono takes one channel, the others two
    std::uint32_t dwBitrate; // kbit/s: the constant rate, or the lowest rate of VBR
    std::uint32_t dwMaxBitrate; // kbit/s: the highest rate of VBR
    std::int32_t nPreset; // LQP_*
    std::uint32_t dwMpegVersion;
    std::uint32_t dwPsyModel;
    std::uint32_t dwEmphasis;
    std::int32_t bPrivate;
    std::int32_t bCRC;
    std::int32_t bCopyright;
    std::int32_t bOriginal;
    std::int32_t bWriteVBRHeader; // reserve the Info/Xing frame that beWriteInfoTag fills in
    std::int32_t bEnableVBR;
    std::int32_t nVBRQuality; // 0 (best) to 9
    std::uint32_t dwVbrAbr_bps; // average rate in bit/s for ABR
    std::int32_t nVbrMethod; // VBR_METHOD_*
    std::int32_t bNoRes; // no bit reservoir: every frame decodes on its own
    std::int32_t bStrictIso;
    std::uint16_t nQuality;
    std::uint8_t btReserved[237];
};

inline constexpr std::size_t BE_MAX_HOMEPAGE = 128;

struct BE_VERSION {
    std::uint8_t byDLLMajorVersion;
    std::uint8_t byDLLMinorVersion;
    std::uint8_t byMajorVersion; // of the encoder engine
    std::uint8_t byMinorVersion;
    std::uint8_t byDay;
    std::uint8_t byMonth;
    std::uint16_t wYear;
    char zHomepage[BE_MAX_HOMEPAGE + 1];
    std::uint8_t byAlphaLevel;
    std::uint8_t byBetaLevel;
    std::uint8_t byMMXEnabled;
    std::uint8_t btReserved[125];
};

#pragma pack(pop)

static_assert(sizeof(BE_CONFIG) == 331, "the configuration record is 331 bytes");
static_assert(offsetof(BE_CONFIG, dwSampleRate) == 12 && offsetof(BE_CONFIG, nQuality) == 92);
static_assert(sizeof(BE_VERSION) == 265);

// The entry points, by the names a library exports them under.
//
// beInitStream: opens a stream for the configuration; answers the number of 16-bit samples to hand
//   to each beEncodeChunk (all channels counted, interleaved for two channels) and the size of the
//   output buffer each call needs.
// beEncodeChunk: encodes nSamples samples; *pdwOutput receives the bytes written to pOutput.
// beDeinitStream: flushes the encoder into pOutput; the stream takes no more samples.
// beCloseStream: ends the stream. A stream that was flushed and asked for the Info frame
//   (bWriteVBRHeader) stays allocated until beWriteInfoTag; every other stream is freed here.
// beWriteInfoTag: writes the Info frame into the finished file, then frees the stream. A null
//   file name frees the stream without writing, for callers that give up on the file.
// beWriteVBRHeader: the older form without a stream; not backed by a stream here.
using BeVersionFn = void (*)(BE_VERSION* pbeVersion);
using BeInitStreamFn = BE_ERR (*)(
    BE_CONFIG* pbeConfig, std::uint32_t* dwSamples, std::uint32_t* dwBufferSize, HBE_STREAM* phbeStream);
using BeEncodeChunkFn = BE_ERR (*)(HBE_STREAM hbeStream, std::uint32_t nSamples, const std::int16_t* pSamples,
    std::uint8_t* pOutput, std::uint32_t* pdwOutput);
using BeDeinitStreamFn = BE_ERR (*)(HBE_STREAM hbeStream, std::uint8_t* pOutput, std::uint32_t* pdwOutput);
using BeCloseStreamFn = BE_ERR (*)(HBE_STREAM hbeStream);
using BeWriteVBRHeaderFn = BE_ERR (*)(const char* lpszFileName);
using BeWriteInfoTagFn = BE_ERR (*)(HBE_STREAM hbeStream, const char* lpszFileName);

} // extern "C"
