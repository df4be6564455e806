#pragma once

#include "platform/com/ServerRegistration.h"
#include "zavrec/VoiceRecorder.h"

namespace testing_support {

// Registers the fake component's server library (TELLORA_FAKE_RECORDER_SERVER, given to every
// target that links tellora_fake_recorder) as the recorder component in this test process's
// private registry. S_OK when done.
inline HRESULT registerFakeVoiceRecorder()
{
    return platform::com::registerInprocServer(
        CLSID_CoVoiceRecorder, "CoVoiceRecorder Class", TELLORA_FAKE_RECORDER_SERVER);
}

} // namespace testing_support
