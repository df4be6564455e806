#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/MediaResult.h"

namespace media {

class SourceFilter;

// One capture device as the programs list it.
struct CaptureDeviceInfo {
    // What the user sees and what the CaptureDevice setting stores: the device's description
    // as the sound server reports it, untrimmed, duplicates not numbered.
    std::string friendlyName;
    // What createFilter opens: the server's source name, or for the file-backed device
    // "file:" and the file's path.
    std::string deviceId;

    bool operator==(const CaptureDeviceInfo&) const = default;
};

// The machine's capture devices: the one list that the recorder component and the programs'
// sound layer both read, so a name chosen in one is found in the other.
// With TELLORA_CAPTURE_FILE set, the list is the single file-backed device and the sound
// server is not asked. Otherwise it is the server's sources without the monitors of its sinks,
// the server's default source first, the rest in the server's order. Nothing is cached: every
// call sees the devices present at that moment.
class CaptureDeviceList {
public:
    static constexpr const char* kFileDevicePrefix = "file:";

    // S_OK with the devices (possibly none); VFW_E_NO_AUDIO_HARDWARE without a sound server,
    // VFW_E_TIMEOUT when it does not answer in time (devices is then empty).
    static HRESULT enumerate(std::vector<CaptureDeviceInfo>& devices,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // The same, with every failure giving an empty list.
    static std::vector<CaptureDeviceInfo> enumerate();

    // The device a recording uses when none was chosen: the first of the list. S_FALSE (and
    // an empty device) when there is none.
    static HRESULT defaultDevice(CaptureDeviceInfo& device);

    // A capture filter for a device id of the list (the file-backed device or a source of
    // the server); an empty id captures from the server's default source. The filter talks
    // to the server only when it is paused, so a device that went away fails there.
    static std::shared_ptr<SourceFilter> createFilter(const std::string& deviceId);

    // Replaces the capture devices of FilterCatalog's AudioInput category with the devices
    // present now, by friendly name; the first of two devices of one name keeps the entry.
    static HRESULT publishToCatalog();
};

} // namespace media
