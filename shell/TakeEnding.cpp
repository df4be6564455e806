#include "shell/TakeEnding.h"

#include "platform/shellapi/SessionEnd.h"
#include "shell/ReportFailures.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWidget>

namespace tellora {

Q_LOGGING_CATEGORY(lcTakeEnding, "tellora.takeending")

bool TakeEnding::busy()
{
    return !SoundMgr::isIdleNow();
}

bool TakeEnding::endThen(QObject* context, std::function<void()> then)
{
    if (context) {
        for (const TakeEnding* ending :
            context->findChildren<TakeEnding*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!ending->fFinished)
                return true;
        }
    }
    if (!busy())
        return false;
    // The ending deletes itself once it is done (or goes with its context).
    (new TakeEnding(context, std::move(then)))->fDeleteWhenDone = true;
    return true;
}

bool TakeEnding::closeWhenIdle(QWidget* window)
{
    // The ending is the window's child: a window destroyed meanwhile is not closed again.
    return endThen(window, [window] { window->close(); });
}

std::unique_ptr<QObject> TakeEnding::quitOnSessionEnd()
{
    // The event loop ends without closing the windows (QCoreApplication::quit would close them,
    // and a window may ask a question nobody is there to answer at a log-out).
    const auto quit = [] { QCoreApplication::exit(0); };
    auto owner = std::make_unique<QObject>();
    QObject* context = owner.get();
    try {
        new platform::shellapi::SessionEnd(
            [context, quit](int signalNumber) {
                qCInfo(lcTakeEnding) << "signal" << signalNumber;
                const bool waits = endThen(context, [quit] {
                    qCInfo(lcTakeEnding) << "the take has ended; quitting";
                    quit();
                });
                if (!waits)
                    quit();
            },
            context);
    } catch (const std::exception& ex) {
        qCWarning(lcTakeEnding) << ex.what();
        return nullptr;
    }
    return owner;
}

void TakeEnding::endBeforeExit()
{
    if (!busy())
        return;
    qCInfo(lcTakeEnding) << "the program ends during a take; the take ends first";
    const std::unique_ptr<TakeEnding> ending(new TakeEnding(nullptr, {}));
    // Events are handled one by one rather than in an event loop: once a quit has been asked for,
    // an event loop would end at once, before the take did.
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TakeEnding::TakeEnding(QObject* context, std::function<void()> then)
    : QObject(context)
    , fThen(std::move(then))
{
    SoundMgr& manager = SoundMgr::getInstance();
    qCInfo(lcTakeEnding) << "ending" << manager.State()->className() << "first";
    manager.StateChangedHandler().addListener(this, &TakeEnding::onStateChanged);
    stopWhereStopApplies(manager);
}

TakeEnding::~TakeEnding()
{
    if (SoundMgr* manager = SoundMgr::getLiveInstance())
        manager->StateChangedHandler().removeListener(this, &TakeEnding::onStateChanged);
}

void TakeEnding::onStateChanged(SoundMgrState*)
{
    // Not from inside the manager's notification: the other listeners hear of this state before
    // a stop changes it again, and the continuation (a close, a quit) never runs within a state
    // change.
    QMetaObject::invokeMethod(this, &TakeEnding::step, Qt::QueuedConnection);
}

void TakeEnding::step()
{
    if (fFinished)
        return;
    SoundMgr* manager = SoundMgr::getLiveInstance();
    if (!manager || manager->State()->isIdle()) {
        fFinished = true;
        if (manager)
            manager->StateChangedHandler().removeListener(this, &TakeEnding::onStateChanged);
        const std::function<void()> then = std::move(fThen);
        if (fDeleteWhenDone)
            deleteLater();
        if (then)
            then();
        return;
    }
    stopWhereStopApplies(*manager);
}

void TakeEnding::stopWhereStopApplies(SoundMgr& manager)
{
    // Preparing (InitializingRecord) or converting (Stoppingrecord), the Stop button is off and
    // the next state comes by itself. A review stops into its paused take, which the next step
    // stops in turn.
    if (manager.State()->getEnabled() & sbStop)
        reportFailures([&] { manager.stop(); });
}

} // namespace tellora
