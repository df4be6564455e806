#pragma once

#include <cstddef>
#include <cstdint>

namespace zavrec {

// Mixes frames of interleaved 16-bit samples down to one channel: each output sample is the
// mean of the frame's channels, rounded to nearest. out may be the same buffer as in.
void mixToMono(const std::int16_t* in, std::size_t frames, unsigned channels, std::int16_t* out);

} // namespace zavrec
