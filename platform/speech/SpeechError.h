#pragma once

#include <stdexcept>
#include <string>

namespace platform::speech {

// Every failure of the recogniser: a model that does not load, a grammar that does not parse,
// an input file that cannot be read or decoded, a call in the wrong state.
class SpeechError : public std::runtime_error {
public:
    explicit SpeechError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

// The speech engine's own libraries cannot be loaded; the text names the library and the
// loader's reason.
class SpeechEngineMissing : public SpeechError {
public:
    using SpeechError::SpeechError;
};

} // namespace platform::speech
