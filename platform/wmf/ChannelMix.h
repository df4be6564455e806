#pragma once

struct SwrContext;

namespace platform::wmf {

// Sets how a resampler mixes channels before it is initialised. FFmpeg's default turns stereo
// into mono at -3 dB per channel, so a voice that is the same on both channels comes out 3 dB
// louder and loud speech clips; we average the channels instead, and copy mono to both channels
// of stereo. Other layouts keep FFmpeg's matrix. Answers FFmpeg's result (0 or an error).
int setPlainChannelMix(SwrContext* resampler, int inChannels, int outChannels);

} // namespace platform::wmf
