#pragma once

#include <stdexcept>
#include <string>

namespace platform::wmf {

// A failure of the Windows Media stand-in. The kind lets the component map it onto its own
// result codes; the text says what went wrong, for traces and error events.
class WmfError : public std::runtime_error {
public:
    enum class Kind {
        CannotOpen, // the file is missing or cannot be opened
        CannotRead, // reading the file fell short
        BadProfile, // the profile text does not describe an audio stream
        NotSupported, // not one of the formats we open (WAV, ASF, MP3), or not audio
        Truncated, // the file ends before its header says it does
        DecodeFailed, // the audio data cannot be decoded
        EncodeFailed, // the encoder refused the settings or the samples
        WriteFailed, // the target cannot be created or written
        LibraryMissing, // FFmpeg, loaded at its first use, cannot be loaded
    };

    WmfError(Kind kind, const std::string& what, int osError = 0)
        : std::runtime_error(what)
        , fKind(kind)
        , fOsError(osError)
    {
    }

    Kind kind() const { return fKind; }
    // The errno behind a file failure, 0 when there is none.
    int osError() const { return fOsError; }

private:
    Kind fKind;
    int fOsError;
};

} // namespace platform::wmf
