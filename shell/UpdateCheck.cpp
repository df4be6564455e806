/*
 * Decides at program start whether an update check is due, waits with a timer until sound work is
 * idle, then launches the external updater. The state is static to this file: the waiting object
 * with its timer, the flag of a user's request and the replaceable busy test.
 */
#include "shell/UpdateCheck.h"

#include "common/AppProps.h"
#include "common/IFileInfo.h"
#include "common/ProgramFolders.h"
#include "common/ProgramStarts.h"
#include "common/SystemUtils.h"
#include "shell/StartupClock.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace tellora {

namespace {

constexpr int kCheckDelayMs = 30000;
constexpr qint64 kDaysBetweenChecks = 14;

// Set by checkForUpdate(true) and cleared when onStart schedules a check; onTimer reads it to
// avoid a second run.
bool gUpdateRequested = false;
// The hidden object that owns the timer while a check waits.
QPointer<QObject> gWaitingForm;
std::function<bool()> gBusyTest;

bool soundManagerBusy()
{
    if (gBusyTest)
        return gBusyTest();
    return !SoundMgr::isIdleNow();
}

} // namespace

const QString& UpdateCheck::updateFolderUrl()
{
    static const QString url = QStringLiteral("https://www.brellion.com/updates/tellora/");
    return url;
}

bool UpdateCheck::updateRequested()
{
    return gUpdateRequested;
}

QTimer* UpdateCheck::scheduledTimer()
{
    return gWaitingForm ? gWaitingForm->findChild<QTimer*>() : nullptr;
}

void UpdateCheck::setBusyTest(std::function<bool()> busy)
{
    gBusyTest = std::move(busy);
}

void UpdateCheck::onStart()
{
    QDate last(1980, 1, 1);
    try {
        const QDate stored = parseDateYmd(AppProps::getLastUpdateCheck());
        if (stored.isValid())
            last = stored;
    } catch (const std::exception&) {
        // Not a date: as if never checked.
    }
    // A last check on 1 March stops this until 14 March (13 days) and lets it pass on 15 March (14
    // days). A date in the future gives a negative count and stops it too.
    if (last.daysTo(startupNow().date()) < kDaysBetweenChecks)
        return;
    gUpdateRequested = false;
    // A second call replaces the waiting object, and its child timer goes with it, so two checks
    // never wait at once.
    delete gWaitingForm;
    gWaitingForm = new QObject(QCoreApplication::instance());
    gWaitingForm->setObjectName(QStringLiteral("UpdateCheckForm"));
    auto* timer = new QTimer(gWaitingForm);
    timer->setInterval(kCheckDelayMs);
    QObject::connect(timer, &QTimer::timeout, [] { onTimer(); });
    timer->start();
}

void UpdateCheck::onTimer()
{
    // The timer repeats, so returning here means another try 30 seconds later.
    if (soundManagerBusy())
        return;
    if (QTimer* timer = scheduledTimer())
        timer->stop();
    if (!gUpdateRequested)
        checkForUpdate(false);
    // This runs inside the timeout signal of a timer that the object owns, so deletion has to wait
    // for the event loop.
    if (gWaitingForm)
        gWaitingForm->deleteLater();
    // Cleared at once, so that scheduledTimer() gives null before the object is really deleted.
    gWaitingForm = nullptr;
}

bool UpdateCheck::checkForUpdate(bool checkNow)
{
    const QString name = checkNow ? QStringLiteral("zav6.aiu") : QStringLiteral("zav6.all.aiu");
    if (checkNow)
        gUpdateRequested = true;
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Brellion/Tellora/updates/") + name);
    // Recorded before the updater is looked for, so a missing or failing one also puts off the
    // next automatic check by 14 days.
    AppProps::setLastUpdateCheck(startupNow().date());
    const QStringList arguments = checkNow
        ? QStringList { QStringLiteral("/checknow"), QStringLiteral("-url"), updateFolderUrl() + name }
        : QStringList { QStringLiteral("/silent"), QStringLiteral("-url"),
              updateFolderUrl() + name + QStringLiteral("?oldversion=") + AppProps::getApplicationVersion() };
    if (!updaterFile()->Exists())
        return false;
    return launchUpdater(arguments);
}

} // namespace tellora
