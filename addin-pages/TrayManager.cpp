#include "addin-pages/TrayManager.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/SoundDialogShape.h"
#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/UserDialogs.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "wizards/TFoZavBrowser.h"

#include <QScreen>
#include <QWidget>
#include <utility>

namespace tellora {

namespace {

const QString kRecordingPage = QStringLiteral("RecordingPage");

bool isRecordingPage(const AbstractPage* page)
{
    return page && page->pageClassName() == kRecordingPage;
}

bool isPlayListPage(AbstractPage* page)
{
    return qobject_cast<AbstractPlayListPage*>(page) != nullptr;
}

bool isRecordingPhase(const SoundMgrState* state)
{
    return dynamic_cast<const SoundMgrRecordingPhase*>(state) != nullptr;
}

} // namespace

TrayManager::TrayManager(IZavForm& owner, TTrayPageAdjustEvent onTrayPageAdjust, QSize defDimensions)
    : QObject(owner.getForm())
    , fOwner(owner)
    , fDimensions(defDimensions)
    , fOnTrayPageAdjust(std::move(onTrayPageAdjust))
    , fShowHelp(helpBesideHead([](QWidget* window, const QString& page) -> QWidget* {
        return TFoZavBrowser::showHelpConditional(window, page, true);
    }))
{
}

TrayManager::HelpShower TrayManager::helpBesideHead(HelpOpener open)
{
    return [open = std::move(open)](QWidget* window, const QString& page) {
        QWidget* help = open(window, page);
        // Beside the window suits the help, but a window near the screen's edge would put it
        // over the head and the transport the user is about to press.
        if (!help || !window || !window->screen())
            return;
        const QRect head(window->mapToGlobal(QPoint(0, 0)), sound_dialog_shape::kHeadSize);
        // The title bar and borders cover the head as much as the page does.
        const QRect frame = help->frameGeometry();
        const QRect inside = help->geometry();
        const QRect placed
            = sound_dialog_shape::besideHead(frame, head, window->screen()->availableGeometry());
        if (placed == frame)
            return;
        const QMargins borders(inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom());
        help->setGeometry(placed.marginsRemoved(borders));
    };
}

// The pages belong to the window's form and go with it.
TrayManager::~TrayManager() = default;

void TrayManager::adjust(bool trayOpen, int newWidth, int newHeight)
{
    if (fOnTrayPageAdjust)
        fOnTrayPageAdjust(trayOpen, newWidth, newHeight);
}

void TrayManager::reactivateIfPlayList(AbstractPage* page)
{
    if (auto* playListPage = qobject_cast<AbstractPlayListPage*>(page))
        playListPage->reactivate();
}

AbstractPage* TrayManager::showTray(const QString& factoryClass)
{
    if (fActivePage && fActivePage->visible() && factoryClass.contains(fActivePage->pageClassName()))
        return fActivePage;

    AbstractPageFactory* factory = nullptr;
    if (!factoryClass.isEmpty())
        factory = AbstractPageFactory::getPageFactory(factoryClass);
    else if (fActivePage) {
        fActivePage->setVisible(true);
        return fActivePage;
    } else if (const AppProps* props = AppProps::getInstance();
               props && props->ModuleName() == QLatin1String(AppProps::kMainModule))
        factory = AbstractPageFactory::getPageFactory(QStringLiteral("DirectoryListPageFactory"));
    if (!factory)
        return nullptr;

    AbstractPage* oldPage = fActivePage;
    fReleasingActivePage = oldPage != nullptr;
    struct ClearReleasing {
        bool& flag;
        ~ClearReleasing() { flag = false; }
    } clearReleasing { fReleasingActivePage };

    adjust(true, fDimensions.width(), fDimensions.height());
    AbstractPage* page = buildPage(*factory);
    fActivePage = page;
    if (oldPage && oldPage != page)
        oldPage->release();
    if (page)
        page->followHostTextSize();
    return page;
}

AbstractPage* TrayManager::buildPage(AbstractPageFactory& factory)
{
    AbstractPage* page = factory.showPage(fOwner);
    if (page)
        page->setFactoryClassName(factory.className());
    return page;
}

void TrayManager::hideTray()
{
    if (fActivePage) {
        fActivePage->release();
        fActivePage = fAlternatePage;
        fAlternatePage = nullptr;
        reactivateIfPlayList(fActivePage);
    }
    adjust(false, 0, 0);
}

void TrayManager::closeActivePage()
{
    if (!fActivePage)
        return;
    AbstractPage* oldPage = fActivePage;
    fActivePage = fAlternatePage;
    fAlternatePage = nullptr;
    oldPage->release();
    if (fActivePage) {
        fActivePage->setVisible(true);
        reactivateIfPlayList(fActivePage);
    } else
        adjust(false, 0, 0);
}

void TrayManager::releaseAlternatePage()
{
    if (AbstractPage* page = fAlternatePage) {
        fAlternatePage = nullptr;
        page->release();
    }
}

bool TrayManager::swapPages()
{
    if (!fActivePage || !fAlternatePage)
        return false;
    std::swap(fActivePage, fAlternatePage);
    fAlternatePage->setVisible(false);
    fActivePage->setVisible(true);
    return true;
}

void TrayManager::showRecordingPage()
{
    QString released;
    if (fActivePage && !isRecordingPage(fActivePage)) {
        releaseAlternatePage();
        AbstractPage* page = fActivePage;
        fActivePage = nullptr;
        if (isPlayListPage(page) && page->DisplayWhenRecording()) {
            fAlternatePage = page;
            page->setVisible(false);
            page->onStateChanged(SoundMgrInitializingRecord::instance());
        } else {
            released = page->factoryClassName();
            page->release();
        }
    }
    if (fActivePage)
        return;
    AbstractPageFactory* factory
        = AbstractPageFactory::getPageFactory(QStringLiteral("RecordingPageFactory"));
    if (!factory)
        return;
    adjust(true, fDimensions.width(), fDimensions.height());
    fActivePage = buildPage(*factory);
    fPageBeforeTake = released;
    if (fActivePage)
        fActivePage->followHostTextSize();
    // Starting the help's browser takes seconds: it waits until the take has started.
    fHelpPending = true;
}

void TrayManager::showPendingHelp(SoundMgrState* state)
{
    if (!fHelpPending || state == SoundMgrInitializingRecord::instance())
        return;
    fHelpPending = false;
    if (state != SoundMgrRecording::instance() && state != SoundMgrPausingRecord::instance())
        return;
    // The help comes after the events already pending (the page's first paint among them) and
    // from the event loop: no nested loop runs inside the state change that got us here.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (fShowHelp)
                fShowHelp(fOwner.getForm(), QStringLiteral("record.html"));
        },
        Qt::QueuedConnection);
}

void TrayManager::showAudioSetupPage()
{
    if (fActivePage)
        return;
    AbstractPageFactory* factory = AbstractPageFactory::getPageFactory(QStringLiteral("OptionsPageFactory"));
    if (!factory)
        return;
    adjust(true, fDimensions.width(), fDimensions.height());
    fActivePage = buildPage(*factory);
    if (fActivePage)
        fActivePage->followHostTextSize();
    UserDialogs::instance()->showMessage(MessageKind::Information, QStringLiteral("Not implemented"));
}

AbstractPage* TrayManager::getRecordingPage() const
{
    if (isRecordingPage(fActivePage))
        return fActivePage;
    if (isRecordingPage(fAlternatePage))
        return fAlternatePage;
    return nullptr;
}

bool TrayManager::isModal() const
{
    return fActivePage && fActivePage->isModal();
}

void TrayManager::executeAction(int actionId)
{
    switch (actionId) {
    case ACTION_FACEBOOK:
        if (fActivePage && fAlternatePage)
            UserDialogs::instance()->beep();
        else
            showTray(QStringLiteral("FacebookUploadPageFactory"));
        break;
    case ACTION_EXPORT:
        UserDialogs::instance()->beep();
        break;
    default:
        if (fActivePage)
            fActivePage->executeAction(actionId, false);
    }
}

void TrayManager::onContextPopup(QObject* sender, QPoint mousePos, bool& handled)
{
    if (fActivePage)
        fActivePage->onContextPopup(sender, mousePos, handled);
}

void TrayManager::OnSelectedItemChanged(IPlaylist*)
{
    if (isRecordingPage(fActivePage) && !fReleasingActivePage
        && !isRecordingPhase(SoundMgr::getInstance().State()))
        closeActivePage();
}

void TrayManager::notifyMicLevel(double level)
{
    if (fActivePage)
        fActivePage->notifyMicLevel(level);
}

void TrayManager::onStateChanged(SoundMgrState* newState)
{
    // The window tells the state again on other changes: only a change of it ends a preparation.
    const bool preparationEnded
        = fLastState == SoundMgrInitializingRecord::instance() && newState == SoundMgrIdle::instance();
    fLastState = newState;
    showPendingHelp(newState);
    if (isRecordingPhase(newState)) {
        if (newState != SoundMgrInitializingRecord::instance())
            fPageBeforeTake.reset();
        onRecordingPhase(newState);
        return;
    }
    if (preparationEnded && fPageBeforeTake && isRecordingPage(fActivePage)) {
        giveBackTrayOfTakeNotBegun();
        return;
    }
    fPageBeforeTake.reset();
    if (newState == SoundMgrIdle::instance()) {
        if (fActivePage)
            fActivePage->onStateChanged(newState);
        if (AbstractPage* alternate = fAlternatePage) {
            if (isRecordingPage(alternate)) {
                QMetaObject::invokeMethod(alternate, "checkPeakLevel", Qt::DirectConnection);
                releaseAlternatePage();
                reactivateIfPlayList(fActivePage);
            } else
                alternate->onStateChanged(newState);
        }
        return;
    }
    if (fActivePage)
        fActivePage->onStateChanged(newState);
    if (fAlternatePage)
        fAlternatePage->onStateChanged(newState);
}

void TrayManager::giveBackTrayOfTakeNotBegun()
{
    const QString before = *std::exchange(fPageBeforeTake, std::nullopt);
    // A page set aside comes back by itself; a released one is built anew, and the recording page
    // goes with its replacement.
    if (!fAlternatePage && !before.isEmpty() && showTray(before))
        return;
    closeActivePage();
}

void TrayManager::onRecordingPhase(SoundMgrState* state)
{
    if (state == SoundMgrInitializingRecord::instance()) {
        const QString active = fActivePage ? fActivePage->pageClassName() : QString();
        if (active != QLatin1String("AudioSetupPage") && active != QLatin1String("OptionsPage"))
            showRecordingPage();
    } else if (state == SoundMgrPausingRecord::instance() || state == SoundMgrRecorderPlayback::instance()) {
        if (!fActivePage)
            return;
        if (isRecordingPage(fActivePage) || !fAlternatePage)
            fActivePage->onStateChanged(state);
        else if (isRecordingPage(fAlternatePage) && swapPages())
            fActivePage->onStateChanged(state);
    } else if (state == SoundMgrRecording::instance() || state == SoundMgrStoppingrecord::instance()) {
        if (!fActivePage)
            return;
        if (isRecordingPage(fActivePage)) {
            // The page set aside comes to the front while the take runs.
            swapPages();
            reactivateIfPlayList(fActivePage);
        }
        fActivePage->onStateChanged(state);
    } else
        throw Exception(QStringLiteral("Invalide state: ") + QString::fromLatin1(state->className()));
}

void TrayManager::skinChanged(const ZavSkin* oldSkin, const ZavSkin& newSkin)
{
    const bool differs = oldSkin != &newSkin;
    for (AbstractPage* page : { fActivePage.data(), fAlternatePage.data() })
        if (page && (differs || isRecordingPage(page)))
            page->skinChanged(newSkin);
}

void TrayManager::fitTexts()
{
    for (AbstractPage* page : { fActivePage.data(), fAlternatePage.data() })
        if (page)
            page->fitTexts();
}

void TrayManager::playlistChanged(const IPlaylistPtr& newPlayList, const QString& pageClassname)
{
    if (pageClassname.isEmpty()) {
        hideTray();
        return;
    }
    if (fActivePage && fActivePage->pageClassName() == pageClassname) {
        fActivePage->playListChanged(newPlayList);
        return;
    }
    showTray(pageClassname);
    if (fActivePage)
        fActivePage->playListChanged(newPlayList);
}

} // namespace tellora
