#pragma once

#include <functional>
#include <vector>

#include "platform/media/BaseFilter.h"
#include "platform/media/InputPin.h"
#include "platform/media/OutputPin.h"

namespace media {

// Sends every sample of its input to each connected output, in the order of the outputs.
// There is always one unconnected output ("Output1", "Output2", ...): connecting the last free
// one adds the next. All outputs carry the input's type. The receivers share one buffer, so
// with two or more outputs the samples are read-only to them.
class InfiniteTee : public BaseFilter {
public:
    InfiniteTee();
    ~InfiniteTee() override;

    InputPin& input();
    // The outputs in order, connected or not.
    std::vector<OutputPin*> outputs() const;
    std::size_t connectedOutputCount() const;

private:
    class TeeInput;
    class TeeOutput;
    friend class TeeInput;
    friend class TeeOutput;

    void addSpareOutput();
    HRESULT forEachConnected(const std::function<HRESULT(OutputPin&)>& call);

    TeeInput* fInput = nullptr;
    std::vector<TeeOutput*> fOutputs;
    int fNextNumber = 1;
};

} // namespace media
