#pragma once

namespace zavrec {

// The dub player's own setting beside its file name: whether the file starts again from its
// beginning when it has been played to its end.
class ISourcePlayer {
public:
    virtual void setLoop(bool loop) = 0;
    virtual bool getLoop() = 0;

protected:
    ~ISourcePlayer() = default;
};

} // namespace zavrec
