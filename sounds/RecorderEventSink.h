#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/IDispatch.h"
#include "sounds/SoundsExport.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QObject;

namespace tellora {

// The recorder client's sink for the component's events (_IAudioMixEvents). The component
// raises them on its own threads without marshalling: errors and levels are always posted to
// the messenger window; state changes and the ends of playback run at once when they arrive on
// the main thread (inside the component call that caused them) and are posted otherwise.
class TELLORA_SOUNDS_EXPORT RecorderEventSink final : public platform::com::ComObject<IDispatch> {
public:
    // sender: the client, handed to handlers that run at once.
    explicit RecorderEventSink(QObject* sender);

    // The client is going away: handlers are no longer run at once for it.
    void detach() { fSender.store(nullptr); }

    HRESULT Invoke(DISPID dispIdMember, const VARIANT* arguments, UINT argumentCount) override;

    // How many audio errors the component has raised so far, counted as they arrive on the
    // component's threads (before the messenger runs them), so that a thread waiting for a
    // conversion sees its failure at once.
    // Shared, so that a waiting thread may keep reading it after the client has gone.
    std::shared_ptr<const std::atomic<std::uint64_t>> audioErrors() const { return fAudioErrors; }

    static bool isMainThread();

protected:
    void* findInterface(REFIID riid) override;

private:
    void deliver(DISPID dispId, const VARIANT* arguments, UINT argumentCount);

    std::atomic<QObject*> fSender;
    std::shared_ptr<std::atomic<std::uint64_t>> fAudioErrors
        = std::make_shared<std::atomic<std::uint64_t>>(0);
};

} // namespace tellora
