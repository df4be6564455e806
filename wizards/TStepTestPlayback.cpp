/*
 * Plays a known recording on request and offers the system's sound panel if nothing is heard. One
 * button both starts and stops the clip, and its text follows the state: btnPlayClick changes it
 * on a click, onPreviewFinished when the clip ends by itself. The finish handler sits in the
 * shared SoundMgr, so activate installs it and both leave and the destructor take it out again.
 */
#include "wizards/TStepTestPlayback.h"

#include "common/AppProps.h"
#include "common/ProgramStarts.h"
#include "common/TGlob.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ReportFailures.h"
#include "shell/Startup.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tellora {

TStepTestPlayback::~TStepTestPlayback()
{
    // The sound manager may already be gone when the step is destroyed, so it is asked for its
    // live instance, which can be null.
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        mgr->setOnEasyPlaybackFinished({});
}

void TStepTestPlayback::addComponents()
{
    btnPlay = new QPushButton(this);
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnPlay->setGeometry(64, 72, 161, 25);
    connect(btnPlay, &QPushButton::clicked, this, [this] { reportFailures([this] { btnPlayClick(); }); });
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(64, 112, 337, 73);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->hide();
    btnSpeaker = new QPushButton(this);
    btnSpeaker->setObjectName(QStringLiteral("btnSpeaker"));
    btnSpeaker->setGeometry(64, 208, 161, 25);
    btnSpeaker->hide();
    connect(
        btnSpeaker, &QPushButton::clicked, this, [this] { reportFailures([this] { btnSpeakerClick(); }); });
}

void TStepTestPlayback::activate(TWizardStep*)
{
    // The handler is held by the manager, not by this step, so it must not rely on a bare this.
    QPointer<TStepTestPlayback> self(this);
    SoundMgr::getInstance().setOnEasyPlaybackFinished([self](QObject*) {
        if (self)
            self->onPreviewFinished();
    });
    fTitle = translate("Test audio playback");
    fButtonState = fMgr->ProcessVariant() == wpMenu ? wbsBack : wbsContinueCancel;
    doLayout();
    fMgr->display(this);
}

void TStepTestPlayback::doLayout()
{
    lblInfo->hide();
    translateControls();
}

void TStepTestPlayback::onPreviewFinished()
{
    btnPlay->setText(translate("Test playback"));
}

IFileInfoPtr TStepTestPlayback::findWelcomeSound()
{
    IFileInfoPtr file = Startup::welcomeRecording(AppProps::getShortLanguageAbbrev());
    if (file->Exists())
        return file;
    UserDialogs::instance()->showMessage(
        MessageKind::Error, translate("Sound test file not found at: ") + file->FullName());
    // The user has been told by now, so callers only need to stop on null.
    return nullptr;
}

void TStepTestPlayback::btnPlayClick()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    // A click while a clip plays means stop, and it returns before the file is looked up again.
    if (mgr.EasyPlaybackBusy()) {
        mgr.stopEasyPlayback();
        btnPlay->setText(translate("Test playback"));
        return;
    }
    // Shown before the search, so the user can reach the speaker settings even when the test file
    // is missing.
    btnSpeaker->show();
    const IFileInfoPtr file = findWelcomeSound();
    if (!file)
        return;
    mgr.easyPlayback(SoundTrackFactory::byName(QStringLiteral("SoundTrackFactory"))
                         ->newSoundTrack(TGlob {}, file, nullptr),
        true);
    // Reached only once easyPlayback has returned; if it throws, the button still reads "Test
    // playback" and the hint stays hidden.
    btnPlay->setText(translate("Stop playback"));
    lblInfo->show();
}

void TStepTestPlayback::btnSpeakerClick()
{
    openControlPanelApplet(window(), QStringLiteral("mmsys.cpl"), QString(), 0);
}

void TStepTestPlayback::leave()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    // Cleared before the stop, so that ending the clip no longer calls back into a step that is
    // being left.
    mgr.setOnEasyPlaybackFinished({});
    if (mgr.EasyPlaybackBusy())
        mgr.stopEasyPlayback();
}

void TStepTestPlayback::onOkButtonClicked()
{
    // Both ways out call leave() first; otherwise the clip could go on playing while the recording
    // test is open.
    leave();
    fMgr->activate(QStringLiteral("TStepTestRecording"), this);
}

void TStepTestPlayback::onCancelButtonClicked()
{
    leave();
    TWizardStep::onCancelButtonClicked();
}

QString TStepTestPlayback::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepTestRecording");
}

void TStepTestPlayback::translateControls()
{
    btnPlay->setText(translate("Test playback"));
    lblInfo->setText(
        translate("If you don't hear anything, verify that speakers are connected and turned on or click "
                  "the 'Speaker setup'  button to change speaker settings."));
    btnSpeaker->setText(translate("Speaker setup") + QStringLiteral("…"));
}

} // namespace tellora
