#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/media/SourceFilter.h"
#include "platform/media/filedevice/WavFileData.h"

namespace media {

// A capture device that plays a WAV file instead of a microphone, so recordings run without a
// sound card. It behaves as a live source: it delivers only while running, each buffer when
// the graph clock has reached the end of the stretch it holds (with no clock at once, so a
// recording runs as fast as its sinks take it). After the file's samples it delivers silence
// and never ends, as a microphone would.
// It offers exactly the file's format and converts nothing: a connection that asks for another
// format is refused with VFW_E_TYPE_NOT_ACCEPTED, so a test makes its WAV in the format the
// recording needs. A file that cannot be read offers nothing and fails the pause with its
// load result.
class FileCaptureDevice : public SourceFilter {
public:
    // The environment variable that names the WAV file and so replaces the sound system's
    // capture devices with this one.
    static constexpr const char* kEnvironmentVariable = "TELLORA_CAPTURE_FILE";

    explicit FileCaptureDevice(std::filesystem::path file);
    ~FileCaptureDevice() override;

    // The file named by the environment variable, when it is set and not empty.
    static std::optional<std::filesystem::path> configuredFile();
    // The name the device lists under: "Test File Device (<file name>)".
    static std::string friendlyNameFor(const std::filesystem::path& file);

    const std::filesystem::path& file() const { return fFile; }
    // S_OK when the file was read; otherwise why the device cannot capture.
    HRESULT loadResult() const { return fLoadResult; }
    const WaveFormat& format() const { return fData.format(); }

    HRESULT pause() override;
    HRESULT run(REFERENCE_TIME streamStart) override;

protected:
    std::vector<MediaType> offeredTypes() const override;
    HRESULT fillBuffer(MediaSample& sample, std::stop_token stop) override;
    bool isLive() const override { return true; }
    HRESULT onActive() override;

private:
    // Holds the streaming thread until the clock reaches stream time `when` while running.
    // False when the thread is told to stop.
    bool waitForStreamTime(REFERENCE_TIME when, std::stop_token stop);

    const std::filesystem::path fFile;
    WavFileData fData;
    HRESULT fLoadResult = S_OK;

    // The frame the next buffer starts at; touched by the streaming thread only while it runs.
    std::uint64_t fNextFrame = 0;

    // fRunMutex pairs with fRunChanged; fRunCancel is stopped whenever the filter leaves
    // Running, so a wait for the clock that began under one run does not outlive it.
    std::mutex fRunMutex;
    std::condition_variable_any fRunChanged;
    std::stop_source fRunCancel;
};

} // namespace media
