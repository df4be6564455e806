// The AVI section of the recorder's interface: videos of still pictures and recorded audio.
#include "component/KVoiceRecorder.h"

#include "component/InterfaceArguments.h"
#include "platform/com/Guarded.h"

namespace zavrec {

using platform::com::callGuarded;
using namespace interface_arguments;

HRESULT KVoiceRecorder::createAvi(BSTR target, std::int32_t frameLength)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.createAvi(pathOf(target), frameLength);
    });
}

HRESULT KVoiceRecorder::addAviBitmap(std::uintptr_t bitmap, std::int32_t duration)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.addAviBitmap(bitmap, duration);
    });
}

HRESULT KVoiceRecorder::addAviImage(BSTR bmpFile, std::int32_t duration)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.addAviImage(pathOf(bmpFile), duration);
    });
}

HRESULT KVoiceRecorder::addAviAudio(BSTR filepath, std::int32_t startPos)
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.addAviAudio(pathOf(filepath), startPos);
    });
}

// Answers the writer's result: an AVI spoilt on the way is removed here and reported, never
// passed off as a finished video.
HRESULT KVoiceRecorder::closeAvi()
{
    return callGuarded([&] {
        std::lock_guard lock(fAviLock);
        return fAvi.closeAvi();
    });
}

} // namespace zavrec
