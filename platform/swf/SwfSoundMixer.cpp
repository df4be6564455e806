/*
 * Holds the running sounds as a list of voices, each with its own read position in sample data
 * shared by pointer. Starting appends a voice and stopping erases by key. Mixing moves the voices
 * on and drops those that have run out, so playing turns false by itself.
 */
#include "platform/swf/SwfSoundMixer.h"

#include <algorithm>
#include <cstring>

namespace platform::swf {

void SwfSoundMixer::start(const void* key, Pcm pcm, bool noMultiple)
{
    if (!pcm || pcm->empty())
        return;
    if (noMultiple
        && std::any_of(fVoices.begin(), fVoices.end(), [&](const Voice& v) { return v.key == key; }))
        return;
    fVoices.push_back({ key, std::move(pcm), 0 });
}

void SwfSoundMixer::stop(const void* key)
{
    std::erase_if(fVoices, [&](const Voice& v) { return v.key == key; });
}

void SwfSoundMixer::stopAll()
{
    fVoices.clear();
}

void SwfSoundMixer::mix(std::int16_t* out, std::size_t frames)
{
    const std::size_t samples = frames * 2;
    if (fVoices.empty()) {
        std::memset(out, 0, samples * sizeof(std::int16_t));
        return;
    }
    // Summed in 32 bits so that loud voices do not wrap before the clamp: 30000 + 10000 gives
    // 40000, written as 32767.
    std::vector<std::int32_t> sum(samples, 0);
    for (auto& v : fVoices) {
        const std::size_t n = std::min(samples, v.pcm->size() - v.position);
        for (std::size_t i = 0; i < n; ++i)
            sum[i] += (*v.pcm)[v.position + i];
        v.position += n;
    }
    std::erase_if(fVoices, [](const Voice& v) { return v.position >= v.pcm->size(); });
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
}

} // namespace platform::swf
