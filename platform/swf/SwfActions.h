#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::swf {

// A list of action records as a frame (DoAction) or a button condition carries them, closed
// by the end action when its bytes are taken.
class SwfActions {
public:
    SwfActions& stopSounds();
    SwfActions& stop();
    SwfActions& play();
    SwfActions& nextFrame();
    SwfActions& previousFrame();
    SwfActions& gotoFrame(std::uint16_t frame);
    // Opens the address in the named window ("_blank": a new one).
    SwfActions& getUrl(const std::string& url, const std::string& target);
    // Any record, for actions the player does not carry out and for damaged movies.
    SwfActions& raw(std::uint8_t code, const std::vector<std::uint8_t>& data = {});

    bool empty() const { return fBytes.empty(); }
    std::vector<std::uint8_t> bytes() const;

private:
    std::vector<std::uint8_t> fBytes;
};

} // namespace platform::swf
