#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/media/BaseFilter.h"

namespace media {

class FilterGraph;

// Makes the audio renderer a file is played through when the graph has no free input for it.
// None (an empty result) when no renderer can be made, for example without a sound server.
using AudioRendererFactory = std::function<std::shared_ptr<BaseFilter>()>;

// The renderer renderFile makes when it is given no factory: the PulseAudio renderer, or what
// a program or test installed instead. Installing an empty factory restores the built-in one.
void setDefaultAudioRendererFactory(AudioRendererFactory factory);
AudioRendererFactory defaultAudioRendererFactory();

// Puts a file source and decoder for `file` into the graph and connects its PCM output to the
// first free input pin of a filter already in the graph that takes it, else to a new audio
// renderer made by `makeRenderer` (the default one when empty). The graph must be stopped.
//
// On failure nothing is left in the graph: the result of opening the file (a missing file,
// VFW_E_UNKNOWN_FILE_TYPE for a file that is not WAV, WMA or MP3, VFW_E_INVALID_FILE_FORMAT),
// VFW_E_NO_AUDIO_HARDWARE when no renderer can be made, or the failure of connecting it.
HRESULT renderFile(
    FilterGraph& graph, const std::filesystem::path& file, const AudioRendererFactory& makeRenderer = {});

} // namespace media
