#pragma once

#include <atomic>

#include "graph/IGraphErrorCallback.h"
#include "graph/KDSGraph.h"

namespace zavrec::dshow {

// The recording graph: errors go to the error callback the recorder installs; its end is not
// reported (a recording ends when the recorder stops it).
class KDSGraphEx : public KDSGraph {
public:
    KDSGraphEx();
    ~KDSGraphEx() override;

    // E_POINTER for none.
    HRESULT setErrorCallback(IGraphErrorCallback* callback);

protected:
    void OnInternalError(HRESULT hr, const std::string& description) override;
    void OnDsError(HRESULT hr, const std::string& description) override;
    void OnComplete() override { }

private:
    std::atomic<IGraphErrorCallback*> fErrorCallback { nullptr };
};

} // namespace zavrec::dshow
