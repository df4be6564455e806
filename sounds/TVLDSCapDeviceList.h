#pragma once

#include "sounds/SoundsExport.h"
#include "sounds/TVLDSCapDeviceInfo.h"

#include <string>
#include <vector>

namespace media {
struct CaptureDeviceInfo;
}

namespace tellora {

// The machine's microphones for display: the capture-device list the recorder component reads
// too, with names trimmed and duplicates numbered so the user can tell them apart. The
// component knows the devices by their unnumbered names only.
class TELLORA_SOUNDS_EXPORT TVLDSCapDeviceList {
public:
    // Clears the list and reads the devices present now.
    void EnumFilters();
    // Appends the devices present now; without a sound server nothing.
    void AddEnumFilters();
    // Appends the given devices as AddEnumFilters does: a name that is blank once trimmed is
    // skipped.
    void addDevices(const std::vector<media::CaptureDeviceInfo>& devices);
    // 1 plus the number of listed devices whose trimmed name equals deviceName (exactly).
    int FindDeviceNum(const QString& deviceName) const;
    void Add(TVLDSCapDeviceInfo item);

    int Count() const { return static_cast<int>(fItems.size()); }
    const TVLDSCapDeviceInfo& Items(int index) const { return fItems.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TVLDSCapDeviceInfo> fItems;
};

} // namespace tellora
