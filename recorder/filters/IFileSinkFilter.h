#pragma once

#include <string>

#include "platform/media/MediaResult.h"
#include "platform/media/MediaType.h"

namespace zavrec {

// A filter that writes a file whose name it is given before the graph runs.
class IFileSinkFilter {
public:
    // Stores the name; no file is opened here. The type is ignored by the writers that take
    // their type from the connection.
    virtual media::HRESULT SetFileName(const std::u16string& path, const media::MediaType* type) = 0;
    // The stored name; when a type is asked for, the kind of file written.
    virtual media::HRESULT GetCurFile(std::u16string& path, media::MediaType* type) = 0;

protected:
    ~IFileSinkFilter() = default;
};

} // namespace zavrec
