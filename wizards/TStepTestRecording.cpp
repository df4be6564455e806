#include "wizards/TStepTestRecording.h"

#include "common/AppProps.h"
#include "common/ProgramStarts.h"
#include "common/SystemInfo.h"
#include "common/TGlob.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "shell/controls/VuMeter.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/TCoVoiceRecorder.h"
#include "wizards/MicrophoneVerdict.h"
#include "wizards/SoundStepControls.h"
#include "wizards/TStepRecordOptions.h"
#include "wizards/WizardManager.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace tellora {

TStepTestRecording::~TStepTestRecording()
{
    // A window closed over the step (its title bar, the program ending) leaves without Back: the
    // recording options the test changed are the user's stored settings, and the level handler
    // would reach a meter that is gone. Both go back as Back gives them, the test's take first
    // stopped.
    stopAwaiting();
    if (!fOwnsSettings)
        return;
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr)
        return;
    try {
        stopOwnTake();
        restoreRecordingSettings();
    } catch (const std::exception& e) {
        qWarning("the recording test could not give the recording settings back: %s", e.what());
        mgr->setOnVolumeLevel(fOldOnVolumeLevel);
    }
}

void TStepTestRecording::stopAwaiting()
{
    fAwaitingStop = false;
    fBoostLent = false;
    if (!fListening)
        return;
    fListening = false;
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        mgr->StateChangedHandler().removeListener(this, &TStepTestRecording::onManagerStateChanged);
}

void TStepTestRecording::listenForTheTakesEnd()
{
    if (fListening)
        return;
    fListening = true;
    SoundMgr::getInstance().StateChangedHandler().addListener(
        this, &TStepTestRecording::onManagerStateChanged);
}

void TStepTestRecording::onManagerStateChanged(SoundMgrState* state)
{
    if (state != SoundMgrIdle::instance())
        return;
    const bool evaluate = fAwaitingStop;
    // The test's take has ended, however it ended: the next take, the user's own in the main
    // window too, records with the user's boost again.
    if (fBoostLent)
        reportFailures([this] { handBoostToRecorder(fOldAudioBoost); });
    stopAwaiting();
    if (evaluate)
        reportFailures([this] { evaluateRecording(); });
}

QString TStepTestRecording::exclusiveModeHint(const QString& shortLanguage)
{
    if (shortLanguage == QLatin1String("de"))
        return QString::fromUtf8("Manche Audio-Anwendungen wie z.B. Skype beantragen exklusiven Zugriff auf "
                                 "Ihr Mikrofon - selbst wenn sie "
                                 "nur im Hintergrund laufen. Dies senkt die Empfindlichkeit Ihres Mikrofons. "
                                 "Wir empfehlen die Häkchen in "
                                 "der Sektion \"Exklusiver Modus\" in den Mikrofon-Einstellungen (Reiter: "
                                 "Erweitert) zu entfernen. ");
    if (shortLanguage == QLatin1String("fr"))
        return QString::fromUtf8("Certaines applications d'enregistrement audio tels que Skype peuvent "
                                 "demander utilisation exclusive de "
                                 "votre microphone - même lors de l'exécution en arrière-plan. Ceci abaisse "
                                 "la sensibilité de votre "
                                 "microphone. Nous recommandons décochant la case «mode exclusif» dans "
                                 "l'onglet Avancé des Paramètres du "
                                 "microphone.");
    if (shortLanguage == QLatin1String("es"))
        return QString::fromUtf8(
            "Algunas aplicaciones de grabación de audio como Skype pueden solicitar el uso exclusivo de su  "
            "micrófono "
            "- incluso cuando se ejecuta en segundo plano. Este baja la sensibilidad de su micrófono. "
            "Recomendamos "
            "desmarcar la casilla \"Modo exclusivo\" en la ficha Opciones avanzadas de la configuración del "
            "micrófono.");
    return QStringLiteral(
        "Some audio recording applications such as Skype may request exclusive use of your microphone - even "
        "when "
        "running in the background.  This lowers the sensitivity of your microphone for Tellora. We "
        "recommend "
        "unchecking the \"Exclusive Mode\" checkbox in the Advanced Tab of the Microphone Settings. ");
}

void TStepTestRecording::addComponents()
{
    lblMic = placedControl<QLabel>(this, "lblMic", 16, 16);
    comboMic = placedControl<QComboBox>(this, "comboMic", 88, 13, 265, 21);
    connect(comboMic, &QComboBox::activated, this, [this] { reportFailures([this] { comboMicChange(); }); });
    btnSetup = placedControl<QPushButton>(this, "btnSetup", 377, 11, 141, 25);
    connect(btnSetup, &QPushButton::clicked, this, [this] { reportFailures([this] { btnSetupClick(); }); });
    btnRec = placedControl<QPushButton>(this, "btnRec", 120, 71, 137, 25);
    connect(btnRec, &QPushButton::clicked, this, [this] { reportFailures([this] { btnRecClick(); }); });
    lblInfo = placedControl<QLabel>(this, "lblInfo", 56, 108, 347, 89);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    panBoost = placedControl<QWidget>(this, "panBoost", 3, 232, 406, 50);
    fSlider = makeBoostSlider(panBoost, &lblBoost, &lblBoostFactor);
    connect(fSlider, &QSlider::valueChanged, this, [this] { reportFailures([this] { fSliderChange(); }); });
    panBoost->hide();

    lblExclamation = placedControl<QLabel>(this, "lblExclamation", 16, 308, 41, 73);
    lblExclamation->setText(QStringLiteral("!"));
    lblExclamation->setAlignment(Qt::AlignCenter);
    QFont big = lblExclamation->font();
    big.setBold(true);
    big.setPixelSize(67);
    lblExclamation->setFont(big);
    QPalette orange = lblExclamation->palette();
    orange.setColor(QPalette::WindowText, QColor(0xE5, 0x6C, 0x19));
    lblExclamation->setPalette(orange);
    lblExclusiveMode = placedControl<QLabel>(this, "lblExclusiveMode", 88, 320, 430, 73);
    lblExclusiveMode->setWordWrap(true);
    lblExclusiveMode->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TStepTestRecording::activate(TWizardStep*)
{
    fOldSound = SoundMgr::getInstance().Sound();
    prepareTestRecording();
    fTitle = translate("Test recording");
    fButtonState = fMgr->ProcessVariant() == wpMenu ? wbsBack : wbsDone;
    doLayout();
    fMgr->display(this);
}

void TStepTestRecording::prepareTestRecording()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    // Without a recorder there is nothing to test: this raises with the reason.
    recordingOptions();
    fBoostChosen = false;
    fOldAudioBoost = AppProps::getAudioBoost();
    fOldOnVolumeLevel = mgr.OnVolumeLevel();
    fOwnsSettings = true;
    fSoundReplaced = false;
    QPointer<TStepTestRecording> self(this);
    mgr.setOnVolumeLevel([self](QObject*, double level) {
        if (self && self->fVuMeter)
            self->fVuMeter->onLevelData(level, false);
    });
    const IFileInfoPtr file = SystemInfo::getWorkingDir(QStringLiteral("Tellora/Wav"))
                                  ->uniqueFileName(QStringLiteral("rectest"), QStringLiteral(".wma"));
    fSound = SoundTrackFactory::byName(QStringLiteral("SoundTrackFactory"))
                 ->newSoundTrackForRecording(TGlob {}, file, nullptr);
}

void TStepTestRecording::doLayout()
{
    lblExclusiveMode->setText(exclusiveModeHint(AppProps::getShortLanguageAbbrev()));
    if (!fVuMeter) {
        fVuMeter = new VuMeter(this);
        fVuMeter->setObjectName(QStringLiteral("fVuMeter"));
        fVuMeter->setBarSpace(3);
        fVuMeter->setBarWidth(6);
        fVuMeter->setBarHeight(30);
        fVuMeter->setBarColor(QColor(0x35, 0x56, 0x35));
        fVuMeter->setLineColor(QColor(0xAA, 0xAA, 0xAA));
        fVuMeter->setDrawOutline(true);
        fVuMeter->setGeometry(300, 86, 100, 40);
        fVuMeter->hide();
    }
    fillMicrophoneList(comboMic);
    comboMic->setEnabled(true);
    showBoost(fSlider, lblBoostFactor, AppProps::getAudioBoost());
    panBoost->hide();
    lblInfo->clear();
    translateControls();
}

void TStepTestRecording::btnRecClick()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    if (mgr.State() == SoundMgrIdle::instance()) {
        comboMic->setEnabled(false);
        // The test's own options (long-term WMA, noise reduction, no automatic gain, at once) for
        // its take only: the settings keep the user's, and a take of another window after this
        // one has them again.
        recordingOptions().holdForTake(rmWma, true, false, true);
        // The microphone is judged at boost 1.0, and only the test's own take gets it: the boost
        // is lent to the recorder for this take and given back when it ends.
        handBoostToRecorder(1.0);
        fBoostLent = true;
        listenForTheTakesEnd();
        mgr.doRecord(fSound, false, TakeOwner::Test);
        fSoundReplaced = fSoundReplaced || mgr.Sound() == fSound;
        if (!mgr.testTakeRunning())
            onManagerStateChanged(mgr.State());
        btnRec->setText(translate("Stop recording"));
        lblInfo->clear();
        fVuMeter->show();
        return;
    }
    // A take or a playback of another window's is the user's: the test neither stops nor measures
    // it.
    if (!mgr.testTakeRunning())
        return;
    btnRec->setText(translate("Test recording"));
    fAwaitingStop = true;
    listenForTheTakesEnd();
    mgr.stop();
    comboMic->setEnabled(true);
    fVuMeter->hide();
    onManagerStateChanged(mgr.State());
}

void TStepTestRecording::evaluateRecording()
{
    panBoost->hide();
    SoundMgr& mgr = SoundMgr::getInstance();
    if (RecordingOptions* options = mgr.getRecordingOptions())
        options->endHeldOptions();
    const bool captured = fSound && !fSound->isEmpty();
    double peak = 0;
    if (captured) {
        if (TCoVoiceRecorder* recorder = mgr.getRecorder())
            peak = recorder->getMaxAmplitude();
    }
    const MicrophoneVerdict verdict = judgeTestRecording(captured, peak, fOldAudioBoost);
    if (verdict.kind == MicrophoneVerdict::CouldBeImproved)
        panBoost->show();
    discardTake();
    lblInfo->setText(verdict.text());
}

void TStepTestRecording::discardTake()
{
    // A working take, never the user's recording: deleted, not put in the user's trash.
    SoundMgr& mgr = SoundMgr::getInstance();
    if (fSound && mgr.Sound() == fSound)
        mgr.setSound(nullptr);
    const IFileInfoPtr file = fSound ? fSound->getClassification() : nullptr;
    if (file && file->Exists())
        file->deleteFile();
}

void TStepTestRecording::fSliderChange()
{
    const double factor = TStepRecordOptions::sliderPositionToBoost(fSlider->value());
    handBoostToRecorder(factor);
    AppProps::setAudioBoost(factor);
    // A boost chosen here is what the user wants from now on, without automatic gain.
    fBoostChosen = true;
    fOldAudioBoost = factor;
    showBoostFactor(lblBoostFactor, factor);
}

void TStepTestRecording::comboMicChange()
{
    SoundMgr::getInstance().setAudioCaptureDevice(comboMic->currentText());
}

void TStepTestRecording::btnSetupClick()
{
    openControlPanelApplet(window(), QStringLiteral("mmsys.cpl"), QString(), 1);
}

void TStepTestRecording::onCancelButtonClicked()
{
    stopAwaiting();
    stopOwnTake();
    restoreRecordingSettings();
    TWizardStep::onCancelButtonClicked();
}

void TStepTestRecording::stopOwnTake()
{
    // The main window may record (or play) beside the open step: only the test's take is the
    // step's to end.
    SoundMgr& mgr = SoundMgr::getInstance();
    if (mgr.testTakeRunning())
        mgr.stop();
}

void TStepTestRecording::restoreRecordingSettings()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    RecordingOptions& opts = recordingOptions();
    opts.endHeldOptions();
    if (fBoostChosen)
        opts.setGainControl(false);
    AppProps::setAudioBoost(fOldAudioBoost);
    // The client recorded the test at 1.0; the next recording has the user's boost again.
    handBoostToRecorder(fOldAudioBoost);
    mgr.setOnVolumeLevel(fOldOnVolumeLevel);
    fOwnsSettings = false;
    // The sound selected before comes back only in place of the test's take: a take the user began
    // meanwhile, or a sound chosen since, stays current.
    if (fSoundReplaced && (mgr.Sound() == fSound || !mgr.Sound()))
        mgr.setSound(fOldSound);
    fSoundReplaced = false;
}

QString TStepTestRecording::getPotentialSuccessorSteps()
{
    return QString();
}

void TStepTestRecording::translateControls()
{
    lblMic->setText(translate("Microphone"));
    lblMic->adjustSize();
    btnSetup->setText(translate("Microphone setup") + QStringLiteral("…"));
    btnRec->setText(translate("Test recording"));
    lblBoost->setText(translate("Boost"));
    lblBoost->adjustSize();
}

} // namespace tellora
