/*
 * Builds the capture device list from the sound server's sources, and turns its entries into
 * filters and catalog entries. With a capture file configured, enumerate returns before any
 * connection is made. Otherwise it opens a connection for this one call and runs two requests in
 * turn, whose callbacks fill one SourceQuery on the loop's thread while the caller waits.
 * defaultDevice and publishToCatalog start from that list, while createFilter judges a device id
 * by its prefix alone.
 */
#include "platform/media/pulse/CaptureDeviceList.h"

#include <atomic>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

#include "platform/media/FilterCatalog.h"
#include "platform/media/filedevice/FileCaptureDevice.h"
#include "platform/media/pulse/PulseCaptureFilter.h"
#include "platform/media/pulse/PulseConnection.h"
#include "platform/media/pulse/PulseResult.h"

namespace media {

namespace {

// What the server's answers fill in, on the loop's thread; read after `done`.
struct SourceQuery {
    PulseConnection* connection = nullptr;
    std::string defaultSource;
    std::vector<CaptureDeviceInfo> sources;
    // Atomic because the waiter polls it without the loop's lock; storing it last makes the plain
    // fields above visible to whoever sees it true.
    std::atomic<bool> done { false };
    std::atomic<bool> failed { false };
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* query = static_cast<SourceQuery*>(userdata);
    if (info && info->default_source_name)
        query->defaultSource = info->default_source_name;
    query->done.store(true);
    query->connection->wake();
}

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    auto* query = static_cast<SourceQuery*>(userdata);
    // The list arrives one source per call; a positive eol marks its end, a negative one an error.
    // `failed` is stored before `done`, so a woken waiter reads the final value.
    if (eol != 0) {
        query->failed.store(eol < 0);
        query->done.store(true);
        query->connection->wake();
        return;
    }
    // A sink's monitor is what is being played, not a microphone.
    if (!info || info->monitor_of_sink != PA_INVALID_INDEX || !info->name)
        return;
    const std::string name = info->name;
    const std::string description = info->description && *info->description ? info->description : name;
    query->sources.push_back({ description, name });
}

// Runs one introspection request and waits for its answer. On a time-out the request is
// cancelled under the loop's lock, so its callback never runs on a query that is gone.
template <class Start>
bool runQuery(PulseConnection& connection, SourceQuery& query, std::chrono::milliseconds timeout, Start start)
{
    // One query serves both requests: a `done` left over from the first would end the second wait
    // before any source arrived.
    query.done.store(false);
    pa_operation* op = nullptr;
    {
        PulseConnection::Lock lock(connection);
        op = start();
    }
    if (!op)
        return false;
    const bool answered = connection.wait(timeout, [&] { return query.done.load(); });
    // A callback holds this lock while it runs, so taking it also waits out one that has set
    // `done` but is still inside wake().
    PulseConnection::Lock lock(connection);
    if (!answered)
        pa_operation_cancel(op);
    pa_operation_unref(op);
    return answered;
}

} // namespace

HRESULT CaptureDeviceList::enumerate(
    std::vector<CaptureDeviceInfo>& devices, std::chrono::milliseconds timeout)
{
    devices.clear();
    if (const auto file = FileCaptureDevice::configuredFile()) {
        devices.push_back({ FileCaptureDevice::friendlyNameFor(*file), kFileDevicePrefix + file->string() });
        return S_OK;
    }

    std::unique_ptr<PulseConnection> connection;
    // The time limit applies to the connection and to each of the two requests separately, so with
    // 3000 ms the call can take about 9 seconds.
    HRESULT hr = PulseConnection::open("Tellora device list", connection, timeout);
    if (failed(hr))
        return hr;
    SourceQuery query;
    query.connection = connection.get();
    pa_context* context = connection->context();
    if (!runQuery(*connection, query, timeout,
            [&] { return pa_context_get_server_info(context, &onServerInfo, &query); })
        || !runQuery(*connection, query, timeout,
            [&] { return pa_context_get_source_info_list(context, &onSourceInfo, &query); }))
        return connection->isAlive() ? VFW_E_TIMEOUT : VFW_E_NO_AUDIO_HARDWARE;
    if (query.failed.load())
        return VFW_E_NO_AUDIO_HARDWARE;

    devices = std::move(query.sources);
    const auto isDefault = [&](const CaptureDeviceInfo& d) { return d.deviceId == query.defaultSource; };
    // Only `sources` was moved from, so defaultSource is still valid here. Sources a, b, c with
    // default b become b, a, c; without a match the order stays.
    std::stable_partition(devices.begin(), devices.end(), isDefault);
    return S_OK;
}

std::vector<CaptureDeviceInfo> CaptureDeviceList::enumerate()
{
    std::vector<CaptureDeviceInfo> devices;
    enumerate(devices);
    return devices;
}

HRESULT CaptureDeviceList::defaultDevice(CaptureDeviceInfo& device)
{
    device = {};
    std::vector<CaptureDeviceInfo> devices;
    const HRESULT hr = enumerate(devices);
    if (failed(hr))
        return hr;
    if (devices.empty())
        return S_FALSE;
    device = devices.front();
    return S_OK;
}

std::shared_ptr<SourceFilter> CaptureDeviceList::createFilter(const std::string& deviceId)
{
    const std::string prefix = kFileDevicePrefix;
    // "file:/tmp/a.wav" opens "/tmp/a.wav". An id shorter than the prefix, even an empty one,
    // simply compares unequal and goes to the server's filter.
    if (deviceId.compare(0, prefix.size(), prefix) == 0)
        return std::make_shared<FileCaptureDevice>(deviceId.substr(prefix.size()));
    return std::make_shared<PulseCaptureFilter>(deviceId);
}

HRESULT CaptureDeviceList::publishToCatalog()
{
    std::vector<CaptureDeviceInfo> devices;
    const HRESULT hr = enumerate(devices);
    // A failed enumeration does not end the method: the list is then empty, so the old entries go,
    // none are added, and the caller gets the error.
    FilterCatalog& catalog = FilterCatalog::instance();
    for (const FilterCatalog::Entry& old : catalog.entries(FilterCategory::AudioInput))
        catalog.remove(FilterCategory::AudioInput, old.friendlyName);
    for (const CaptureDeviceInfo& device : devices) {
        // The catalog is read again for each device, so names added by earlier passes of this loop
        // count too.
        bool taken = false;
        for (const FilterCatalog::Entry& e : catalog.entries(FilterCategory::AudioInput))
            taken = taken || e.friendlyName == device.friendlyName;
        if (taken)
            continue;
        // The factory runs after this loop is over, so it keeps its own copy of the id.
        const std::string id = device.deviceId;
        catalog.add(FilterCategory::AudioInput, device.friendlyName,
            [id]() -> std::shared_ptr<BaseFilter> { return createFilter(id); });
    }
    return hr;
}

} // namespace media
