/*
 * Runs a frame-based speech preprocessor over 16-bit audio that arrives in buffers of any length,
 * at the cost of one frame of delay. setOptions just records what is wanted; transform applies it
 * at the next buffer, exchanges each incoming sample for the processed one a frame earlier and
 * processes a frame whenever one is full. At the end of the stream onEndOfStream sends on what is
 * still delayed, and onInactive drops the states so that the next stream builds new ones. The
 * frames and settings they share are guarded by fMutex.
 */
#include "filters/OzAutoGainFilter.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/media/MediaSample.h"

namespace zavrec {

using media::E_OUTOFMEMORY;
using media::HRESULT;
using media::REFERENCE_TIME;
using media::S_FALSE;
using media::S_OK;

OzAutoGainFilter::OzAutoGainFilter() = default;
OzAutoGainFilter::~OzAutoGainFilter() = default;

HRESULT OzAutoGainFilter::CreateInstance(std::shared_ptr<OzAutoGainFilter>& result)
{
    try {
        result = std::make_shared<OzAutoGainFilter>();
        return S_OK;
    } catch (const std::bad_alloc&) {
        result.reset();
        return E_OUTOFMEMORY;
    }
}

void OzAutoGainFilter::setOptions(bool denoise, bool agc, std::int32_t targetLevel)
{
    const PreprocessorSettings wanted { denoise, agc, targetLevel };
    std::lock_guard lock(fMutex);
    // Nothing clears fActive, so turning both options off later changes the settings but keeps the
    // delay, and the audio does not jump by a frame.
    if (fActive) {
        if (wanted != fSettings) {
            fSettings = wanted;
            fSettingsChanged = true;
        }
    } else if (wanted.wantsProcessing()) {
        // The states are made with the first buffer, at the connection's rate and channels.
        fSettings = wanted;
        fActive = true;
        fSettingsChanged = true;
    }
}

HRESULT OzAutoGainFilter::checkInputType(const media::MediaType& type)
{
    if (!type.isPcm() || !type.format->isConsistentPcm())
        return S_FALSE;
    if (type.format->bitsPerSample != 16 || type.format->samplesPerSec != 44100)
        return S_FALSE;
    return S_OK;
}

// The caller holds fMutex. May throw std::bad_alloc with some of the channels made; transform then
// clears them.
void OzAutoGainFilter::setUpChannelsLocked(std::uint32_t sampleRate, std::uint16_t channels)
{
    fChannels.clear();
    fSampleRate = sampleRate;
    fFrameSize = static_cast<std::size_t>(SpeexPreprocessor::frameSizeFor(sampleRate));
    for (std::uint16_t c = 0; c < channels; ++c) {
        Channel channel;
        channel.preprocessor
            = std::make_unique<SpeexPreprocessor>(static_cast<int>(fFrameSize), static_cast<int>(sampleRate));
        channel.preprocessor->apply(fSettings);
        channel.pending.assign(fFrameSize, 0);
        channel.ready.assign(fFrameSize, 0);
        fChannels.push_back(std::move(channel));
    }
    fFill = 0;
    fSeenAudio = false;
    fLastStop = -1;
    fSettingsChanged = false;
}

HRESULT OzAutoGainFilter::transform(media::MediaSample& sample)
{
    std::lock_guard lock(fMutex);
    if (!fActive)
        return S_OK;
    const auto& format = input().connectionMediaType().format;
    if (!format || format->channels == 0)
        return S_OK;
    try {
        if (fChannels.size() != format->channels || fSampleRate != format->samplesPerSec)
            setUpChannelsLocked(format->samplesPerSec, format->channels);
    } catch (const std::bad_alloc&) {
        // Without states the audio passes as it came rather than failing the recording.
        fChannels.clear();
        // The empty fChannels makes the next buffer try again.
        return S_OK;
    }
    if (fSettingsChanged) {
        for (Channel& channel : fChannels)
            channel.preprocessor->apply(fSettings);
        fSettingsChanged = false;
    }

    const std::size_t channels = fChannels.size();
    const auto data = sample.data();
    const std::size_t frames = data.size() / (2 * channels);
    std::uint8_t* p = data.data();
    for (std::size_t f = 0; f < frames; ++f) {
        for (Channel& channel : fChannels) {
            std::int16_t in;
            // The input has to be read first, because the delayed sample is written over it.
            std::memcpy(&in, p, 2);
            std::memcpy(p, &channel.ready[fFill], 2);
            channel.pending[fFill] = in;
            p += 2;
        }
        // With frames of 1024 samples and fFill at 1000, a buffer of 100 samples per channel fills
        // the frame after 24, and its other 76 already come from the frame just processed.
        if (++fFill == fFrameSize) {
            for (Channel& channel : fChannels) {
                channel.preprocessor->run(channel.pending);
                // The frame just processed in place goes out next, and the spent one becomes the
                // space that collects input, without copying.
                std::swap(channel.pending, channel.ready);
            }
            fFill = 0;
        }
    }
    if (frames > 0)
        fSeenAudio = true;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (sample.getTime(start, stop) == S_OK)
        fLastStop = stop;
    return S_OK;
}

// Returns one whole frame per channel, or null when no audio is inside. With fFill at 300 and
// frames of 1024 samples, 724 are left in ready and go first, being older, followed by the 300
// pending ones once processed.
media::SamplePtr OzAutoGainFilter::takeTailLocked()
{
    if (!fActive || fChannels.empty() || !fSeenAudio)
        return nullptr;
    const std::size_t channels = fChannels.size();
    // What is still inside: the rest of the ready frame, then the pending samples, which are
    // filled up with silence to make a frame the preprocessor takes.
    const std::size_t waiting = fFill;
    auto tail = std::make_shared<media::MediaSample>(fFrameSize * channels * 2);
    std::vector<std::uint8_t> bytes(fFrameSize * channels * 2);
    std::uint8_t* p = bytes.data();
    for (std::size_t i = fFill; i < fFrameSize; ++i)
        for (Channel& channel : fChannels) {
            std::memcpy(p, &channel.ready[i], 2);
            p += 2;
        }
    for (Channel& channel : fChannels) {
        std::fill(channel.pending.begin() + static_cast<std::ptrdiff_t>(waiting), channel.pending.end(), 0);
        channel.preprocessor->run(channel.pending);
    }
    for (std::size_t i = 0; i < waiting; ++i)
        for (Channel& channel : fChannels) {
            std::memcpy(p, &channel.pending[i], 2);
            p += 2;
        }
    tail->assign(bytes);
    // Without a known end time the tail stays untimed. Otherwise 1024 samples at 44100 Hz last
    // 10'240'000'000 / 44100 = 232'199 units.
    if (fLastStop >= 0)
        tail->setTime(fLastStop,
            fLastStop
                + static_cast<REFERENCE_TIME>(fFrameSize) * 10'000'000
                    / static_cast<REFERENCE_TIME>(fSampleRate));
    for (Channel& channel : fChannels)
        std::fill(channel.ready.begin(), channel.ready.end(), 0);
    fFill = 0;
    fSeenAudio = false;
    return tail;
}

void OzAutoGainFilter::onEndOfStream()
{
    media::SamplePtr tail;
    {
        std::lock_guard lock(fMutex);
        try {
            tail = takeTailLocked();
        } catch (const std::bad_alloc&) {
            tail.reset();
        }
    }
    // Delivered after the lock is released, so setOptions does not have to wait while the filters
    // downstream take the tail.
    if (tail && output().isConnected())
        output().deliver(tail);
}

HRESULT OzAutoGainFilter::onInactive()
{
    // A new stream after a stop starts with fresh states and an empty delay.
    std::lock_guard lock(fMutex);
    // Having no channels makes transform call setUpChannelsLocked, which also resets fFill and the
    // last stop time. fSettings and fActive stay, so the next stream is processed with the same
    // options.
    fChannels.clear();
    fSampleRate = 0;
    fSettingsChanged = fActive;
    return S_OK;
}

} // namespace zavrec
