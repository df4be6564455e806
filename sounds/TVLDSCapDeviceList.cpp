/*
 * Reads the capture devices and turns each into a display row, where repeats of one trimmed name
 * are told apart by a number counted from the rows already listed.
 */
#include "sounds/TVLDSCapDeviceList.h"

#include "platform/media/pulse/CaptureDeviceList.h"

namespace tellora {

void TVLDSCapDeviceList::EnumFilters()
{
    fItems.clear();
    AddEnumFilters();
}

void TVLDSCapDeviceList::AddEnumFilters()
{
    addDevices(media::CaptureDeviceList::enumerate());
}

void TVLDSCapDeviceList::addDevices(const std::vector<media::CaptureDeviceInfo>& devices)
{
    for (const media::CaptureDeviceInfo& device : devices) {
        const QString reported = QString::fromStdString(device.friendlyName);
        const QString trimmed = reported.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Counted before Add, so the device does not count itself: with two rows of the standard
        // name "Mic" listed, n is 3 and the row shows "Mic (3)"; the first one stays plain "Mic".
        const int n = FindDeviceNum(trimmed);
        QString inList = trimmed;
        if (n > 1)
            inList += QStringLiteral(" (%1)").arg(n);
        Add({ QString::fromStdString(device.deviceId), reported, inList, trimmed });
    }
}

int TVLDSCapDeviceList::FindDeviceNum(const QString& deviceName) const
{
    int n = 1;
    for (const TVLDSCapDeviceInfo& item : fItems)
        if (item.DeviceStdNameInList == deviceName)
            ++n;
    return n;
}

void TVLDSCapDeviceList::Add(TVLDSCapDeviceInfo item)
{
    fItems.push_back(std::move(item));
}

} // namespace tellora
