/*
 * Appends action records to a byte list; the methods that add one return the object, so calls can
 * be chained. They all go through raw, which writes the code and, where the code calls for it, a
 * length and the data.
 */
#include "platform/swf/SwfActions.h"

#include "platform/riff/LittleEndian.h"
#include "platform/swf/SwfTypes.h"

#include <stdexcept>

namespace platform::swf {

namespace le = platform::riff::le;

SwfActions& SwfActions::stopSounds()
{
    return raw(kActionStopSounds);
}
SwfActions& SwfActions::stop()
{
    return raw(kActionStop);
}
SwfActions& SwfActions::play()
{
    return raw(kActionPlay);
}
SwfActions& SwfActions::nextFrame()
{
    return raw(kActionNextFrame);
}
SwfActions& SwfActions::previousFrame()
{
    return raw(kActionPreviousFrame);
}

SwfActions& SwfActions::gotoFrame(std::uint16_t frame)
{
    std::vector<std::uint8_t> data;
    le::put16(data, frame);
    return raw(kActionGotoFrame, data);
}

SwfActions& SwfActions::getUrl(const std::string& url, const std::string& target)
{
    std::vector<std::uint8_t> data(url.begin(), url.end());
    data.push_back(0);
    data.insert(data.end(), target.begin(), target.end());
    data.push_back(0);
    return raw(kActionGetUrl, data);
}

SwfActions& SwfActions::raw(std::uint8_t code, const std::vector<std::uint8_t>& data)
{
    fBytes.push_back(code);
    // Codes from 0x80 up carry a 16-bit length before their data, even when it is empty; lower
    // codes are a single byte. gotoFrame(5) thus appends its code, then 02 00 and 05 00.
    if (code >= 0x80) {
        if (data.size() > 0xFFFF)
            throw std::length_error("SWF action too long");
        le::put16(fBytes, static_cast<std::uint16_t>(data.size()));
        fBytes.insert(fBytes.end(), data.begin(), data.end());
    } else if (!data.empty()) {
        throw std::invalid_argument("SWF actions below 0x80 carry no data");
    }
    return *this;
}

std::vector<std::uint8_t> SwfActions::bytes() const
{
    // The end action goes on a copy, so more actions can be added afterwards.
    auto out = fBytes;
    out.push_back(kActionEnd);
    return out;
}

} // namespace platform::swf
