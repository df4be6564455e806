#include "adpcm/AdpcmEncoder.h"

#include "platform/media/acm/AcmCodecs.h"

namespace zavrec::dshow {

AdpcmEncoder::AdpcmEncoder(IAdpcmEncodeCompletedCallback* callback)
    : AcmConversionGraph(Settings { media::acm::kMsAdpcmName, false })
    , fCallback(callback)
{
}

AdpcmEncoder::~AdpcmEncoder()
{
    // The event thread reports through this class; it ends before this part of the object.
    stopEventThread();
}

ResultCode AdpcmEncoder::encode(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return convert(source, target);
}

void AdpcmEncoder::reportCompleted()
{
    if (fCallback)
        fCallback->onAdpcmEncodeCompleted();
}

void AdpcmEncoder::reportFailed(ResultCode result, const std::string& description)
{
    if (fCallback)
        fCallback->onAdpcmEncodeError(result, description);
}

} // namespace zavrec::dshow
