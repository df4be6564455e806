#pragma once

#include <memory>
#include <string>

// libmp3lame, opened with dlopen("libmp3lame.so.0") so that the suite builds where only the
// runtime library is installed. Only the handful of functions of lame.h that the encoder
// interface needs are resolved; their prototypes are declared here.
class LameRuntime {
public:
    struct Flags; // lame_global_flags, opaque
    using Handle = Flags*;

    // The process's runtime, resolved on first use; nullptr when the library or one of its
    // functions is missing (whyUnavailable() says which).
    static const LameRuntime* instance();
    static const std::string& whyUnavailable();

    Handle (*init)();
    int (*close)(Handle);
    int (*setInSamplerate)(Handle, int);
    int (*setOutSamplerate)(Handle, int);
    int (*setNumChannels)(Handle, int);
    int (*setMode)(Handle, int);
    int (*setBrate)(Handle, int);
    int (*setVBR)(Handle, int);
    int (*setVBRQuality)(Handle, float);
    int (*setVBRMinBitrateKbps)(Handle, int);
    int (*setVBRMaxBitrateKbps)(Handle, int);
    int (*setVBRMeanBitrateKbps)(Handle, int);
    int (*setQuality)(Handle, int);
    int (*setErrorProtection)(Handle, int);
    int (*setOriginal)(Handle, int);
    int (*setCopyright)(Handle, int);
    int (*setExtension)(Handle, int);
    int (*setBWriteVbrTag)(Handle, int);
    int (*setDisableReservoir)(Handle, int);
    int (*setStrictISO)(Handle, int);
    int (*initParams)(Handle);
    int (*getFramesize)(const Flags*);
    int (*encodeBuffer)(Handle, const short*, const short*, int, unsigned char*, int);
    int (*encodeBufferInterleaved)(Handle, short*, int, unsigned char*, int);
    int (*encodeFlush)(Handle, unsigned char*, int);
    std::size_t (*getLametagFrame)(const Flags*, unsigned char*, std::size_t);
    const char* (*getVersion)();

    // The engine's version, parsed from get_lame_version() ("3.100" gives 3 and 100).
    int majorVersion = 0;
    int minorVersion = 0;

    ~LameRuntime();
    LameRuntime(const LameRuntime&) = delete;
    LameRuntime& operator=(const LameRuntime&) = delete;

    // Opens the library and resolves the functions; used once by instance().
    static std::unique_ptr<LameRuntime> loadForInstance(std::string& why);

private:
    LameRuntime() = default;
    void* fLibrary = nullptr;
};

// The values of lame.h's enumerations that the interface maps onto.
namespace lame_values {
inline constexpr int vbr_off = 0;
inline constexpr int vbr_rh = 2;
inline constexpr int vbr_abr = 3;
inline constexpr int vbr_mtrh = 4;
} // namespace lame_values
