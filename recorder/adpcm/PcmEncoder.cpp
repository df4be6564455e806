#include "adpcm/PcmEncoder.h"

#include "platform/media/acm/AcmCodecs.h"

namespace zavrec::dshow {

PcmEncoder::PcmEncoder(IPcmEncodeCompletedCallback* callback)
    : AcmConversionGraph(Settings { media::acm::kPcmName, true })
    , fCallback(callback)
{
}

PcmEncoder::~PcmEncoder()
{
    // The event thread reports through this class; it ends before this part of the object.
    stopEventThread();
}

ResultCode PcmEncoder::encode(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return convert(source, target);
}

void PcmEncoder::reportCompleted()
{
    if (fCallback)
        fCallback->onPcmEncodeCompleted();
}

void PcmEncoder::reportFailed(ResultCode result, const std::string& description)
{
    if (fCallback)
        fCallback->onPcmEncodeError(result, description);
}

} // namespace zavrec::dshow
