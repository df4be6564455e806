#pragma once

#include "common/CommonExport.h"
#include "common/MurmexException.h"
#include "platform/com/HResult.h"

namespace tellora {

// A failure the recorder component reported, as its error handler gets it: an error with the
// component's text as its cause, and the component's result, by which the handler tells the
// failures it answers in a way of its own (a full disk) from the others.
class TELLORA_COMMON_EXPORT RecorderFailure : public MurmexException {
public:
    RecorderFailure(const QString& msg, const std::exception& cause, HRESULT result);

    HRESULT result() const { return fResult; }
    // No more audio fits where the component writes: the disk, or the room this process may
    // fill, is used up.
    bool isDiskFull() const { return fResult == HRESULT_FROM_WIN32(ERROR_DISK_FULL); }

private:
    HRESULT fResult;
};

} // namespace tellora
