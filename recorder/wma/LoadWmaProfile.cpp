#include "wma/LoadWmaProfile.h"

#include "platform/wmf/WmfError.h"
#include "wma/WmaResults.h"

namespace zavrec {

ResultCode loadWmaProfile(const std::filesystem::path& file, platform::wmf::WmProfile& profile)
{
    using Kind = platform::wmf::WmfError::Kind;
    try {
        profile = platform::wmf::loadProfile(file);
    } catch (const platform::wmf::WmfError& e) {
        wma::trace(std::string("profile: ") + e.what());
        switch (e.kind()) {
        case Kind::CannotOpen:
            return ZAVREC_E_PROFILE_OPEN;
        case Kind::CannotRead:
            return ZAVREC_E_PROFILE_READ;
        default:
            return ZAVREC_E_PROFILE_LOAD;
        }
    }
    // Only the profile's own name may ask for the mixed speech-and-music mode: a folder that
    // happens to be called "mixed" says nothing about the profile in it.
    if (file.filename().string().find("mixed") != std::string::npos)
        profile.musicSpeechClassMode = "MixedClassMode";
    return wma::kOk;
}

} // namespace zavrec
