#include "platform/wmf/ChannelMix.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace platform::wmf {

int setPlainChannelMix(SwrContext* resampler, int inChannels, int outChannels)
{
    // The matrix has one row per output channel, one column per input channel.
    if (inChannels == 2 && outChannels == 1) {
        const double average[] = { 0.5, 0.5 };
        return swr_set_matrix(resampler, average, 2);
    }
    if (inChannels == 1 && outChannels == 2) {
        const double copy[] = { 1.0, 1.0 };
        return swr_set_matrix(resampler, copy, 1);
    }
    return 0;
}

} // namespace platform::wmf
