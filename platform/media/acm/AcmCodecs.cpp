/*
 * Puts two factories into the shared filter catalog, both building the same filter class and
 * differing only in the conversion they hand it.
 */
#include "platform/media/acm/AcmCodecs.h"

#include <memory>
#include <mutex>

#include "platform/media/FilterCatalog.h"
#include "platform/media/acm/AcmCodecFilter.h"

namespace media::acm {

void registerAcmCodecs()
{
    static std::once_flag once;
    // A second thread that calls meanwhile waits here until both entries are in.
    std::call_once(once, [] {
        FilterCatalog& catalog = FilterCatalog::instance();
        catalog.add(FilterCategory::AudioCompressor, kMsAdpcmName,
            [] { return std::make_shared<AcmCodecFilter>(AcmCodecFilter::Conversion::ToMsAdpcm); });
        catalog.add(FilterCategory::AudioCompressor, kPcmName,
            [] { return std::make_shared<AcmCodecFilter>(AcmCodecFilter::Conversion::ToPcm); });
    });
}

} // namespace media::acm
