#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "addin-pages/SoundEffect.h"

#include <QObject>
#include <memory>

class QLabel;
class QWidget;

namespace tellora {

class AbstractPage;
class IZavForm;
class SoundMgrState;
class ZavSkin;

// What every recording page has: the state title, the hint line below it and the recording lamp,
// lit red exactly while the take runs. Its controls lie on the host's form and belong to the
// page. Made through create, so that the controls are those of the manager's own class. Main
// thread only.
class TELLORA_ADDIN_PAGES_EXPORT RecordingPageMgr : public QObject, public ISoundEffectTarget {
    Q_OBJECT
public:
    template <class Mgr> static std::unique_ptr<Mgr> create(IZavForm& dlg, QWidget* form, AbstractPage& page)
    {
        std::unique_ptr<Mgr> mgr(new Mgr(dlg, form, page));
        mgr->createComponents();
        return mgr;
    }
    ~RecordingPageMgr() override;

    virtual void accessibleCreate() { }
    virtual void skinChanged(const ZavSkin& skin);
    // The lamp: red exactly in the Recording state, grey otherwise.
    virtual void onStateChanged(SoundMgrState* newState, SoundMgrState* oldState);
    // 900 and above raise "Invalid recording page action:" with the number; any other runs on
    // the host at once.
    virtual void executeAction(int action);
    virtual void showComponents();
    virtual void hideComponents() { }
    // The sound's title or speaker may have changed elsewhere (the head's own edit).
    virtual void soundTitleShown() { }
    // The header's and the panels' texts placed for the size they are drawn at.
    virtual void fitTexts();
    // A background sound for the recording being prepared; this page takes none and throws
    // Exception.
    void setSoundEffect(const IFileInfoPtr& aFile) override;
    void setSoundEffectEx(const SoundEffectSettings& effect) override;

    // Warns when the take that just ended, not aborted and not empty, peaked below 1000.
    void checkPeakLevel();
    void setPageTitle(const QString& text);
    void setSubtitle(const QString& text);

protected:
    RecordingPageMgr(IZavForm& dlg, QWidget* form, AbstractPage& page);
    virtual void createComponents();
    [[noreturn]] static void invalidAction(int action);

    QLabel* lblPage = nullptr;
    QLabel* imgLedGray = nullptr;
    QLabel* imgLedRed = nullptr;
    QLabel* lblSubtitle = nullptr;
    IZavForm& fDlg;
    QWidget* fForm;
    AbstractPage& fPage;

private:
    // As wide as the hint's one line, at least the usual width.
    void fitSubtitle();
};

} // namespace tellora
