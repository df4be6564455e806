#pragma once

#include "addin-pages/AbstractPage.h"
#include "addin-pages/SoundEffect.h"

#include <memory>

namespace tellora {

class RecordingPageMgr;

// The tray's page while a take is prepared, runs and pauses, and right after it: everything is
// done by its manager (RecordingPageMgrMaxi), which the page hands each call with the state it
// had before. It takes the background sound chosen for the recording being prepared. Main thread
// only.
class TELLORA_ADDIN_PAGES_EXPORT RecordingPage : public AbstractPage, public ISoundEffectTarget {
    Q_OBJECT
public:
    explicit RecordingPage(IZavForm& dialog);
    ~RecordingPage() override;

    RecordingPageMgr& PageMgr() const { return *fPageMgr; }

    int getMinHeight() override { return 600; }
    void skinChanged(const ZavSkin& skin) override;
    void executeAction(int actionId, bool async) override;
    void showComponents() override;
    void hideComponents() override;
    void onStateChanged(SoundMgrState* newState) override;
    void soundTitleShown() override;
    void fitTexts() override;
    // The page shows no context menu.
    void onContextPopup(QObject* sender, QPoint mousePos, bool& handled) override;

    void setSoundEffect(const IFileInfoPtr& aFile) override;
    void setSoundEffectEx(const SoundEffectSettings& effect) override;

    void accessibleCreate();
    // The tray manager asks also when the page waited as the alternate page.
    Q_INVOKABLE void checkPeakLevel();

private:
    std::unique_ptr<RecordingPageMgr> fPageMgr;
    SoundMgrState* fPrevState = nullptr;
};

} // namespace tellora
