#pragma once

#include "platform/media/BaseFilter.h"
#include "platform/media/InputPin.h"
#include "platform/media/OutputPin.h"

namespace media {

// A filter that changes samples where they are and passes them on with the type unchanged
// (level meters, gain). Both pins carry the same type: the input pin accepts what the filter
// accepts and, once the output is connected, what the downstream pin accepts too. The output
// owns no pool; samples travel on in the upstream buffers, copied first when the upstream
// pin shares them. Seeking, end of stream and flushes pass straight through.
class TransInPlaceFilter : public BaseFilter {
public:
    TransInPlaceFilter();
    ~TransInPlaceFilter() override;

    InputPin& input();
    OutputPin& output();

protected:
    virtual HRESULT checkInputType(const MediaType& type) = 0;
    // S_OK passes the sample on, S_FALSE drops it, a failure aborts the stream (EC_ERRORABORT).
    virtual HRESULT transform(MediaSample& sample) = 0;
    virtual void onEndOfStream() { }
    virtual void onBeginFlush() { }

private:
    class InPin;
    class OutPin;
    friend class InPin;
    friend class OutPin;

    HRESULT receiveSample(const SamplePtr& sample);

    InPin* fInput = nullptr;
    OutPin* fOutput = nullptr;
};

} // namespace media
