#include "sounds/ConversionWait.h"

#include "sounds/TCoVoiceRecorder.h"

#include <sys/stat.h>
#include <thread>

namespace tellora {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(20);
}

ConversionWait::ConversionWait(
    const TCoVoiceRecorder& client, const IFileInfoPtr& source, const IFileInfoPtr& target)
    : fErrors(client.audioErrorCount())
    , fErrorsBefore(fErrors->load())
    , fTarget(target->FullName())
    , fBefore(identityOf(fTarget))
    , fDeadline(std::chrono::steady_clock::now() + timeoutFor(source ? source->Length() : 0))
{
}

std::chrono::milliseconds ConversionWait::timeoutFor(std::int64_t sourceBytes)
{
    return std::chrono::milliseconds(10'000 + sourceBytes / 2);
}

ConversionWait::Identity ConversionWait::identityOf(const QString& path)
{
    struct stat st { };
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return {};
    return { true, st.st_dev, st.st_ino };
}

bool ConversionWait::wait() const
{
    for (;;) {
        // The working file is renamed over the target, so a finished conversion is another file
        // under the same name (the old one, if any, existed until then: the numbers differ).
        const Identity now = identityOf(fTarget);
        if (now.exists && !(now == fBefore))
            return true;
        if (fErrors->load() != fErrorsBefore)
            return false;
        if (std::chrono::steady_clock::now() >= fDeadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace tellora
