#pragma once

#include <cstdint>

namespace zavrec {

// What the speech preprocessor is asked to do.
struct PreprocessorSettings {
    static constexpr std::int32_t kDefaultAgcTarget = 20000;

    bool denoise = false;
    bool agc = false;
    std::int32_t agcTarget = kDefaultAgcTarget;

    bool wantsProcessing() const { return denoise || agc; }
    bool operator==(const PreprocessorSettings&) const = default;
};

} // namespace zavrec
