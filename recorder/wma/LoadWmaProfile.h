#pragma once

#include "platform/wmf/WmProfile.h"
#include "zavrec/ZavRecErrors.h"

#include <filesystem>

namespace zavrec {

// Loads a .prx profile for wav2wma and the WMA recording modes. A path that contains "mixed"
// (exactly so: the test is case-sensitive) marks the audio stream for mixed speech and music
// ("MixedClassMode"). Results: 0, ZAVREC_E_PROFILE_OPEN, ZAVREC_E_PROFILE_READ or
// ZAVREC_E_PROFILE_LOAD.
ResultCode loadWmaProfile(const std::filesystem::path& file, platform::wmf::WmProfile& profile);

} // namespace zavrec
