#include "wma/WmaCopier.h"

#include "platform/wmf/AsfHeaderInfo.h"
#include "platform/wmf/TempFileTarget.h"
#include "platform/wmf/WmaPacketCopier.h"
#include "platform/wmf/WmfError.h"
#include "tags/AsfAttributeCopy.h"
#include "wma/WmaResults.h"

namespace zavrec {

namespace {

// FFmpeg carries only text attributes; TagLib carries every type (the privacy flag and the
// skin are binary, ratings are numbers), so the typed attributes are set again on the copy.
bool copyAttributes(const std::filesystem::path& source, const std::filesystem::path& target)
{
    // TagLib believes the header's counts and lengths: they are checked against the file first.
    if (!platform::wmf::asfHeaderFits(source) || !tags::copyAsfAttributes(source, target))
        return false;
    // TagLib grows the header and leaves the file size it states as it was.
    return platform::wmf::updateAsfFileSize(target);
}

} // namespace

ResultCode WmaCopier::copy(const std::filesystem::path& source, const std::filesystem::path& target)
{
    using platform::wmf::WmfError;
    if (source.empty() || target.empty())
        return wma::kInvalidArg;
    const auto say = [](const std::string& line) { wma::trace("WmaCopier: " + line); };
    try {
        const std::uint64_t duration = platform::wmf::WmaPacketCopier::declaredDuration(source);
        say("duration " + std::to_string(duration));
        if (duration == 0)
            return wma::kInvalidArg;

        platform::wmf::TempFileTarget temp(target);
        const auto result = platform::wmf::WmaPacketCopier::copy(source, temp.tempPath(), say);
        say("attributes (typed)");
        if (!copyAttributes(source, temp.tempPath())) {
            say("the attributes cannot be carried over");
            return wma::kFail;
        }
        temp.commit();
        fDurationWritten = result.duration;
        say("done, duration written " + std::to_string(result.duration));
        return wma::kOk;
    } catch (const WmfError& e) {
        say(e.what());
        if (e.kind() == WmfError::Kind::Truncated || e.kind() == WmfError::Kind::NotSupported)
            return wma::kFail;
        return wma::resultFromWmfError(e);
    }
}

} // namespace zavrec
