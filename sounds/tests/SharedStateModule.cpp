// A library loaded at run time, as a host program loads the office add-in: it links the sound and
// common libraries and answers with the sound manager and the settings instance it sees.
#include "common/AppProps.h"
#include "sounds/SoundMgr.h"

extern "C" __attribute__((visibility("default"))) void* sharedStateSoundMgr()
{
    return tellora::SoundMgr::getLiveInstance();
}

extern "C" __attribute__((visibility("default"))) void* sharedStateAppProps()
{
    return tellora::AppProps::getInstance();
}

extern "C" __attribute__((visibility("default"))) void* sharedStateMakeSoundMgr()
{
    return &tellora::SoundMgr::getInstance();
}
