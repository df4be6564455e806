/*
 * Fills a list with the names of the capture devices and looks a name up in such a list. The
 * lookup works on the list it is given and enumerates no devices itself.
 */
#include "sounds/MicrophoneFinder.h"

#include "sounds/TVLDSCapDeviceList.h"

namespace tellora {

void MicrophoneFinder::getAudioCaptureDevices(QStringList* lines) const
{
    if (!lines)
        return;
    TVLDSCapDeviceList devices;
    devices.EnumFilters();
    for (int i = 0; i < devices.Count(); ++i)
        lines->append(devices.Items(i).DeviceNameInList);
}

void listCaptureDevices(QStringList& lines)
{
    MicrophoneFinder().getAudioCaptureDevices(&lines);
}

int findCaptureDevice(const QStringList& list, const QString& name)
{
    int defaultIndex = -1;
    int noneIndex = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i] == name)
            return i;
        const QString upper = list[i].toUpper();
        if (upper == QLatin1String("DEFAULT"))
            defaultIndex = i;
        else if (upper == QLatin1String("NONE"))
            noneIndex = i;
    }
    // With "None", "Mic", "Default" and the name "USB", noneIndex is 0 and defaultIndex 2, so the
    // answer is 2.
    return defaultIndex >= 0 ? defaultIndex : noneIndex;
}

} // namespace tellora
