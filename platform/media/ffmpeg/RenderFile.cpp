/*
 * Puts a file source into a stopped graph and wires its output, trying the inputs the graph
 * already has before it makes a renderer. The renderer comes from the caller's factory, else from
 * a process-wide default that is copied out under a mutex and called after the lock is released. A
 * failure returned once the source is in the graph first takes out again what was added.
 */
#include "platform/media/ffmpeg/RenderFile.h"

#include <mutex>

#include "platform/media/FilterGraph.h"
#include "platform/media/InputPin.h"
#include "platform/media/Pin.h"
#include "platform/media/ffmpeg/AudioFileSource.h"
#include "platform/media/ffmpeg/FfmpegFilterResult.h"

#include "platform/media/pulse/PulseRenderer.h"

namespace media {

namespace {

std::mutex gFactoryMutex;
// Empty until a program installs a factory, and empty again after a reset; both mean the built-in
// one.
AudioRendererFactory gFactory;

AudioRendererFactory builtInFactory()
{
    return [] { return std::shared_ptr<BaseFilter>(std::make_shared<PulseRenderer>()); };
}

// An output connected to nothing yet, tried on every free input of the graph in order.
HRESULT connectToFreeInput(FilterGraph& graph, BaseFilter& source)
{
    Pin* out = source.outputPin();
    for (const auto& filter : graph.filters()) {
        if (filter.get() == &source)
            continue;
        for (std::size_t i = 0; i < filter->pinCount(); ++i) {
            Pin* in = filter->pin(i);
            if (in->direction() != PinDirection::Input || in->isConnected())
                continue;
            // A refused connection is no failure here: the search goes on with the next pin.
            if (succeeded(graph.connect(*out, *in)))
                return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

} // namespace

void setDefaultAudioRendererFactory(AudioRendererFactory factory)
{
    std::lock_guard lock(gFactoryMutex);
    gFactory = std::move(factory);
}

AudioRendererFactory defaultAudioRendererFactory()
{
    std::lock_guard lock(gFactoryMutex);
    return gFactory ? gFactory : builtInFactory();
}

HRESULT renderFile(
    FilterGraph& graph, const std::filesystem::path& file, const AudioRendererFactory& makeRenderer)
{
    if (graph.state() != FilterState::Stopped)
        return VFW_E_NOT_STOPPED;
    auto source = std::make_shared<AudioFileSource>();
    HRESULT hr = source->load(file);
    // Loading comes before addFilter, so a file that is refused leaves the graph untouched.
    if (failed(hr))
        return hr;
    // Filters are known by the file they read, as a stock file source is; a second source of
    // the same file gets a generated name.
    if (failed(graph.addFilter(source, file.string())) && failed(hr = graph.addFilter(source, {})))
        return hr;

    if (succeeded(connectToFreeInput(graph, *source)))
        return S_OK;

    const AudioRendererFactory factory = makeRenderer ? makeRenderer : defaultAudioRendererFactory();
    std::shared_ptr<BaseFilter> renderer = factory ? factory() : nullptr;
    if (!renderer) {
        graph.removeFilter(*source);
        return VFW_E_NO_AUDIO_HARDWARE;
    }
    hr = graph.addFilter(renderer, "Audio Renderer");
    if (hr == VFW_E_DUPLICATE_NAME)
        hr = graph.addFilter(renderer, {});
    if (succeeded(hr)) {
        Pin* in = renderer->inputPin();
        hr = in ? graph.connect(*source->outputPin(), *in) : E_FAIL;
        // Only a renderer that was added is removed here; the source goes in the block below,
        // which also serves a failed addFilter.
        if (failed(hr))
            graph.removeFilter(*renderer);
    }
    if (failed(hr)) {
        graph.removeFilter(*source);
        return hr;
    }
    return S_OK;
}

} // namespace media
