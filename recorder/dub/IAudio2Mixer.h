#pragma once

namespace zavrec {

// The two levels of the mixer: each word written is second × secondLevel + main × mainLevel.
// A change made while streaming applies from the next main buffer on.
class IAudio2Mixer {
public:
    virtual void setSecondInputLevel(double level) = 0;
    virtual void setMainInputLevel(double level) = 0;

protected:
    ~IAudio2Mixer() = default;
};

} // namespace zavrec
