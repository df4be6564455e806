#pragma once

#include <cstdint>

namespace zavrec {

// The settings of the automatic-gain filter. Changes made while streaming reach the speech
// preprocessor at the next buffer.
class IOzAutoGainFilter {
public:
    virtual void setOptions(bool denoise, bool agc, std::int32_t targetLevel) = 0;

protected:
    ~IOzAutoGainFilter() = default;
};

} // namespace zavrec
