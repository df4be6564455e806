#pragma once

#include <string>

#include "platform/media/MediaResult.h"

namespace zavrec {

// How a graph reports an error it met while streaming, on the graph's event thread. The
// object behind it (the recorder) outlives the graph; no reference counting.
class IGraphErrorCallback {
public:
    // description is UTF-8 text for the result; nobody shows it to the user.
    virtual void onGraphError(media::HRESULT hr, const std::string& description) = 0;

protected:
    ~IGraphErrorCallback() = default;
};

} // namespace zavrec
