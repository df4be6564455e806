/*
 * Drives one round of mixing and what may follow it. activate() takes the mix step it came from
 * and starts a SoundTrackMixer at once; preview, export and save then all read the WAV that mixer
 * wrote. Mixer and compressor both go through runWorker(), which swaps the controls for the bar
 * and hands the worker's error text to a callback, empty text meaning success. fMixSucceeded gates
 * playing, saving and exporting, and fSoundReadAs, stamped before the mix, tells later whether the
 * sound's file has changed. Going back, saving or cancelling during a preview passes through
 * stopMixPlaybackThen().
 */
#include "wizards/TStepMixSoundReview.h"

#include "common/Exception.h"
#include "common/File2.h"
#include "common/Translation.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackCompressor.h"
#include "sounds/SoundTrackMixer.h"
#include "wizards/IWizardContainer.h"
#include "wizards/SoundEditing.h"
#include "wizards/TStepMixSounds.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace tellora {

namespace {

// The font comes in by value, so the label changes only when the caller sets the returned copy.
QFont boldPixels(QFont font, int pixels)
{
    font.setBold(true);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TStepMixSoundReview::~TStepMixSoundReview()
{
    // The finish handler given to startClipPreview() captures this step, so a running preview is
    // ended before the step is gone.
    if (fPlaying)
        stopClipPreview();
}

void TStepMixSoundReview::addComponents()
{
    const auto label = [this](const char* name, const QRect& place) {
        auto* result = new QLabel(this);
        result->setObjectName(QLatin1String(name));
        result->setGeometry(place);
        result->setWordWrap(true);
        result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return result;
    };
    btnPlay1 = addStepButton(this, "btnPlay1", QRect(56, 48, 75, 25), [this] { btnPlay1Click(); });
    btnBack = addStepButton(this, "btnBack", QRect(56, 140, 75, 25), [this] { btnBackClick(); });
    lblBack = label("lblBack", QRect(176, 140, 249, 33));
    btnExport = addStepButton(this, "btnExport", QRect(56, 191, 75, 25), [this] { btnExportClick(); });
    lblExport = label("lblExport", QRect(176, 191, 249, 42));
    lblProcessing = label("lblProcessing", QRect(40, 239, 385, 19));
    lblProcessing->setAlignment(Qt::AlignCenter);
    lblProcessing->setFont(boldPixels(lblProcessing->font(), 16));
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setGeometry(40, 264, 385, 17);
    progress->setTextVisible(false);
    // Where the merge step shows the merger's failure; the bar above is hidden by then.
    fErrors = addErrorLabels(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(150);
    fProgress = std::make_unique<WorkerProgress>(progress, Timer1);
    connect(Timer1, &QTimer::timeout, this, [this] { fProgress->tick(); });
}

// A step of another class, or none, makes the cast null and raises before a mix begins. doLayout()
// stops Timer1 and clears fPlaying, so it comes before startMix(); startMix() comes before
// display(), so the step appears with the bar already up.
void TStepMixSoundReview::activate(TWizardStep* oldStep)
{
    fTitle = translate("Review mixer result");
    fButtonState = wbsNone;
    auto* previous = qobject_cast<TStepMixSounds*>(oldStep);
    if (!previous)
        throw Exception(QStringLiteral("Invalid class typecast"));
    fPreviousStep = previous;
    doLayout();
    startMix();
    fMgr->display(this);
}

void TStepMixSoundReview::doLayout()
{
    fPlaying = false;
    btnPlay1->setText(translate("Play"));
    btnBack->setText(translate("Back"));
    lblBack->setText(
        translate("If you are not satisfied with the result you can go back and adjust the mixer "
                  "levels."));
    btnExport->setText(translate("Export") + QStringLiteral("…"));
    lblExport->setText(
        translate("If you want to leave your original audio file unchanged, you can export the "
                  "result of your mix as a separate audio file and then click Cancel. "));
    // DejaVu Sans runs wider than the face these places were measured for: a text that needs
    // another line gets it rather than being cut off.
    for (QLabel* text : { lblBack, lblExport })
        text->resize(text->width(), std::max(text->height(), text->heightForWidth(text->width())));
    lblProcessing->setText(translate("Processing..."));
    Timer1->stop();
}

QString TStepMixSoundReview::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepMixSounds");
}

void TStepMixSoundReview::showProcessing(bool busy)
{
    // The casts give the braced list a single element type; without them buttons and labels could
    // not share one loop.
    for (QWidget* control :
        { static_cast<QWidget*>(btnPlay1), static_cast<QWidget*>(btnBack), static_cast<QWidget*>(lblBack),
            static_cast<QWidget*>(btnExport), static_cast<QWidget*>(lblExport) })
        control->setVisible(!busy);
    progress->setVisible(busy);
    lblProcessing->setVisible(busy);
    if (busy) {
        // An error of the previous run is cleared as the next one starts, so it cannot be taken
        // for the new result.
        showErrorLabels(fErrors, QString());
        setButtonStateNow(wbsNone);
        return;
    }
    // A failed mix leaves nothing worth hearing, exporting or saving over the sound.
    btnPlay1->setEnabled(fMixSucceeded);
    btnExport->setEnabled(fMixSucceeded);
    if (fMixSucceeded) {
        // Save is the OK button under another caption, so a click on it arrives in
        // onOkButtonClicked().
        setButtonStateNow(wbsOkCancel);
        fMgr->View()->setButtonCaptions(translate("Save"), translate("Cancel"));
    } else {
        setButtonStateNow(wbsCancel);
    }
}

// Starts the bar at 5 and passes the outcome to done. The worker can report or end after this step
// was destroyed, so both handlers hold a QPointer and return when it is null; that is why the
// callers' done functions may capture a plain this.
void TStepMixSoundReview::runWorker(
    SoundEditingWorker* worker, int maximum, std::function<void(const QString&)> done)
{
    QPointer<TStepMixSoundReview> self(this);
    fMgr->View()->setUploadProgressListener([self](WindowMessageEvent& msg) {
        if (self)
            self->fProgress->onProgress(msg);
    });
    progress->setRange(0, maximum);
    progress->setValue(5);
    showProcessing(true);
    startEditingWorker(worker, this, [self, worker, done = std::move(done)] {
        if (!self)
            return;
        // The two worker classes have separate getters for their message, hence the casts. A
        // worker of any other class would yield an empty text, which callers read as success.
        const auto* mixer = dynamic_cast<const SoundTrackMixer*>(worker);
        const auto* compressor = dynamic_cast<const SoundTrackCompressor*>(worker);
        done(mixer ? mixer->ErrorMesssage() : compressor ? compressor->ErrorMessage() : QString());
    });
}

// The listener is removed first, so later progress messages no longer reach the bar. fMixSucceeded
// must be set before this call, because showProcessing(false) chooses the buttons from it.
void TStepMixSoundReview::workerEnded(const QString& error)
{
    fMgr->View()->setUploadProgressListener({});
    Timer1->stop();
    showProcessing(false);
    showErrorLabels(fErrors, error);
}

void TStepMixSoundReview::startMix()
{
    progress->setMinimum(0);
    fMixSucceeded = false;
    // The stamp is taken before the mixer exists. A change made to the file while the mix runs
    // therefore differs from the stamp and is noticed when saving.
    fSoundReadAs = FileStamp::of(fPreviousStep->Sound1()->getClassification()->FullName());
    auto* mixer = new SoundTrackMixer(
        fPreviousStep->Sound1(), fPreviousStep->Sound2(), fPreviousStep->MixResult(), nullptr);
    mixer->setLoop(fPreviousStep->Loop());
    mixer->setLevel1(fPreviousStep->Level1());
    mixer->setLevel2(fPreviousStep->Level2());
    // The 5 added here matches the bar's starting position in runWorker(): with 40 ticks the range
    // is 0 to 45 and the bar starts at 5, which leaves exactly 40 to go.
    runWorker(mixer, mixer->calculateTicks() + 5, [this](const QString& error) {
        fMixSucceeded = error.isEmpty();
        workerEnded(error);
    });
}

// Reached when the clip ends and also from btnPlay1Click() on Stop. showProcessing(false) brings
// back Export and the Save button, which playing had taken away.
void TStepMixSoundReview::onPreviewFinished()
{
    SoundMgr::getInstance().setOnEasyPlaybackFinished({});
    fPlaying = false;
    btnPlay1->setText(translate("Play"));
    showProcessing(false);
}

// One button for Play and Stop, told apart by fPlaying. While the clip plays, Save and Export are
// withheld and Cancel stays.
void TStepMixSoundReview::btnPlay1Click()
{
    if (fPlaying) {
        stopClipPreview();
        onPreviewFinished();
        return;
    }
    setButtonStateNow(wbsCancel);
    fPlaying = true;
    btnPlay1->setText(translate("Stop"));
    btnExport->setEnabled(false);
    startClipPreview(this, soundOverFile(fPreviousStep->MixResult()), [this] { onPreviewFinished(); });
}

// Without a preview, next runs at once. Otherwise btnPlay1Click() acts as Stop and restores the
// buttons, so they are removed again right after it; this keeps a second click from starting
// another action before next has run.
void TStepMixSoundReview::stopMixPlaybackThen(std::function<void()> next)
{
    if (!fPlaying) {
        next();
        return;
    }
    btnPlay1Click();
    setButtonStateNow(wbsNone);
    afterClipPlayerStop(this, std::move(next));
}

void TStepMixSoundReview::btnBackClick()
{
    stopMixPlaybackThen([this] { fMgr->reactivate(fPreviousStep, this); });
}

void TStepMixSoundReview::onOkButtonClicked()
{
    stopMixPlaybackThen([this] { saveMix(); });
}

void TStepMixSoundReview::saveMix()
{
    if (!fMixSucceeded)
        return;
    // Checked before encoding, so that a file that cannot take the result is reported without
    // running the compressor.
    if (const QString unwritable = editResultUnwritable(fPreviousStep->Sound1()); !unwritable.isEmpty()) {
        showErrorLabels(fErrors, unwritable);
        return;
    }
    if (soundChangedSinceMix())
        return;
    auto* compressor = new SoundTrackCompressor(fPreviousStep->Sound1(), fPreviousStep->MixResult(), nullptr);
    // The check above covers changes up to now; the stamp handed to the compressor covers those
    // made while it encodes.
    compressor->replaceOnlyIfStill(fSoundReadAs);
    runWorker(compressor, 50, [this](const QString& error) {
        if (error.isEmpty()) {
            Timer1->stop();
            // The base class's Cancel closes up after a successful save; this class's own would
            // first look for a preview to stop.
            TWizardStep::onCancelButtonClicked();
            return;
        }
        workerEnded(error);
        // Runs after workerEnded(), so that if the file did change, the advice to go back or
        // export replaces the compressor's own message.
        soundChangedSinceMix();
    });
}

// More than a query: on a difference it also drops the sound's working copy and shows the message,
// so a caller only has to stop.
bool TStepMixSoundReview::soundChangedSinceMix()
{
    const ISoundTrackPtr sound = fPreviousStep->Sound1();
    const IFileInfoPtr file = sound->getClassification();
    if (FileStamp::of(file->FullName()) == fSoundReadAs)
        return false;
    sound->setOriginal(nullptr);
    showErrorLabels(fErrors,
        SoundEditingWorker::changedSinceReadText(file) + QLatin1Char(' ')
            + translate("Go back to mix the sound as it is now, or export the mix."));
    return true;
}

void TStepMixSoundReview::btnExportClick()
{
    if (const IFileInfoPtr target = askSoundExportTarget(fPreviousStep->Sound1()))
        exportMixTo(target);
}

// Without a successful mix or a target nothing happens. A WAV target is copied directly, with no
// worker and no bar; for any other the compressor runs as in saveMix(), but without a stamp, and
// the step stays open afterwards.
void TStepMixSoundReview::exportMixTo(const IFileInfoPtr& file)
{
    if (!fMixSucceeded || !file)
        return;
    if (FormatMgr::getInstance()->extensionToAudioFormat(file) == tafWav) {
        File2::copy(fPreviousStep->MixResult()->FullName(), file->FullName(), false);
        return;
    }
    auto* compressor = new SoundTrackCompressor(soundOverFile(file), fPreviousStep->MixResult(), nullptr);
    runWorker(compressor, 50, [this](const QString& error) { workerEnded(error); });
}

void TStepMixSoundReview::onCancelButtonClicked()
{
    stopMixPlaybackThen([this] { TWizardStep::onCancelButtonClicked(); });
}

} // namespace tellora
