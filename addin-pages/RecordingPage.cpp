#include "addin-pages/RecordingPage.h"

#include "addin-pages/RecordingPageMgrMaxi.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"

namespace tellora {

RecordingPage::RecordingPage(IZavForm& dialog)
    : AbstractPage(dialog)
    , fPageMgr(RecordingPageMgr::create<RecordingPageMgrMaxi>(dialog, dialog.getForm(), *this))
    // Made as a take is prepared, the page shows that state from the start: the state that ends
    // the preparation is read as following it.
    , fPrevState(SoundMgr::liveState())
{
    accessibleCreate();
}

RecordingPage::~RecordingPage()
{
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        mgr->setOnEasyPlaybackFinished({});
    // The manager goes before the controls it drives.
    fPageMgr.reset();
}

void RecordingPage::skinChanged(const ZavSkin& skin)
{
    fPageMgr->skinChanged(skin);
}

void RecordingPage::executeAction(int actionId, bool)
{
    fPageMgr->executeAction(actionId);
}

void RecordingPage::showComponents()
{
    markVisible(true);
    fPageMgr->showComponents();
}

void RecordingPage::hideComponents()
{
    AbstractPage::hideComponents();
    fPageMgr->hideComponents();
}

void RecordingPage::fitTexts()
{
    // Nothing to fit before the manager has made the controls.
    if (fPageMgr)
        fPageMgr->fitTexts();
}

void RecordingPage::soundTitleShown()
{
    fPageMgr->soundTitleShown();
}

void RecordingPage::onStateChanged(SoundMgrState* newState)
{
    fPageMgr->onStateChanged(newState, fPrevState);
    fPrevState = newState;
}

void RecordingPage::onContextPopup(QObject*, QPoint, bool& handled)
{
    handled = true;
}

void RecordingPage::setSoundEffect(const IFileInfoPtr& aFile)
{
    fPageMgr->setSoundEffect(aFile);
}

void RecordingPage::setSoundEffectEx(const SoundEffectSettings& effect)
{
    fPageMgr->setSoundEffectEx(effect);
}

void RecordingPage::accessibleCreate()
{
    fPageMgr->accessibleCreate();
}

void RecordingPage::checkPeakLevel()
{
    fPageMgr->checkPeakLevel();
}

} // namespace tellora
