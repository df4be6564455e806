#pragma once

#include "common/CommonExport.h"
#include "common/Exception.h"

namespace tellora {

// A picture's read ended before its file was read whole because the reader was asked to stop
// (the window that wanted the picture closed, or another picture was asked for instead). Not a
// failure of the file: nothing is reported to the user.
class TELLORA_COMMON_EXPORT PictureReadStopped : public Exception {
public:
    using Exception::Exception;
};

} // namespace tellora
