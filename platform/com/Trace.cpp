/*
 * Writes trace lines to standard output behind a switch that starts from an environment variable
 * and can be changed at run time.
 */
#include "platform/com/Trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::com {

namespace {

std::atomic<bool>& enabledFlag()
{
    static std::atomic<bool> enabled = [] {
        const char* value = std::getenv("TELLORA_TRACE");
        // Unset, empty and exactly "0" mean off; other text, even "00", turns the trace on.
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}

} // namespace

void setTraceEnabled(bool enabled)
{
    enabledFlag() = enabled;
}

bool traceEnabled()
{
    return enabledFlag();
}

void trace(const std::string& line)
{
    if (!traceEnabled())
        return;
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace platform::com
