/*
 * Runs speech-to-text over the playlist's selected sound and shows, edits and saves its
 * transcript. A click checks the sound manager, the engine and the overwrite question, then hands
 * the sound to fTranscriber, whose callback comes back through onTranscriptionProgress: tpStart
 * marks the run, tpProgress adds phrases, tpFinished saves. A click during a run only raises
 * fCancel, which the next tpProgress passes on. While fShowsNotice is set the box holds a notice,
 * so the change handler and the save button's handler leave its text alone.
 */
#include "shell/TfrTranscribe.h"

#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ReportFailures.h"
#include "shell/ShellLook.h"
#include "shell/TranscriptionSteps.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTranscription.h"
#include "transcription/TTranscribeMgr.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tellora {

namespace {

ISoundTrackPtr selectedSoundOf(IZavForm* host)
{
    const IPlaylistPtr playList = host ? host->getPlayList() : nullptr;
    return playList ? playList->getSelectedItem() : nullptr;
}

} // namespace

TfrTranscribe::TfrTranscribe(QWidget* aOwner)
    : QFrame(aOwner)
    , fZavForm(dynamic_cast<IZavForm*>(aOwner))
{
    setObjectName(QStringLiteral("TfrTranscribe"));
    // With a host, the panel moves under the form that getForm() returns. An owner that is not an
    // IZavForm leaves fZavForm null: the panel stays its child and selectedSoundOf() finds no
    // sound.
    if (fZavForm)
        setParent(fZavForm->getForm());
    resize(600, 334);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ShellLook::kWindowBackground);
    setPalette(pal);

    panTop = new QWidget(this);
    panTop->setFixedHeight(57);
    btnTranscribeOrCancel = new QPushButton(panTop);
    btnTranscribeOrCancel->setObjectName(QStringLiteral("btnTranscribeOrCancel"));
    btnTranscribeOrCancel->setGeometry(8, 16, 121, 25);
    btnSave = new QPushButton(panTop);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setGeometry(137, 16, 129, 25);

    memTranscribe = new QPlainTextEdit(this);
    memTranscribe->setObjectName(QStringLiteral("memTranscribe"));
    memTranscribe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A transcript has no use for tab characters: Tab goes on to the panel's other controls.
    memTranscribe->setTabChangesFocus(true);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setTextVisible(false);
    progress->setFixedHeight(14);
    progress->hide();

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panTop);
    layout->addWidget(memTranscribe, 1);
    auto* progressRow = new QVBoxLayout;
    progressRow->setContentsMargins(20, 5, 20, 5);
    progressRow->addWidget(progress);
    layout->addLayout(progressRow);
    auto* tipRow = new QVBoxLayout;
    tipRow->setContentsMargins(8, 8, 8, 4);
    tipRow->addWidget(lblInfo);
    layout->addLayout(tipRow);

    // Both objects need the filter: key presses go to the text edit itself, while mouse presses go
    // to its viewport.
    memTranscribe->installEventFilter(this);
    memTranscribe->viewport()->installEventFilter(this);
    connect(memTranscribe, &QPlainTextEdit::textChanged, this, [this] { memTranscribeChange(); });
    connect(btnTranscribeOrCancel, &QPushButton::clicked, this,
        [this] { reportFailures([this] { btnTranscribeOrCancelClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { reportFailures([this] { btnSaveClick(); }); });

    setTranscriber(nullptr);
    btnTranscribeOrCancel->setText(translate("Speech to text"));
    btnSave->setText(translate("Save transcription"));
    refresh(selectedSoundOf(fZavForm));
    lblInfo->setText(
        translate("Tip: First tries are rarely great. Speak a larger text from a newspaper, book or - "
                  "preferably - something you have written yourself to train the recognition engine. "
                  "A good microphone and audio card make a great difference."));
}

TfrTranscribe::~TfrTranscribe() = default;

void TfrTranscribe::setTranscriber(Transcriber value)
{
    fTranscriber = transcription_steps::transcriberOr(std::move(value));
}

void TfrTranscribe::refresh(const ISoundTrackPtr& sound)
{
    // Drops a notice without putting back the text stored for it, since the box now gets the
    // transcript of the sound passed in.
    fShowsNotice = false;
    memTranscribe->setReadOnly(false);
    memTranscribe->clear();
    if (sound && sound->hasTranscript())
        memTranscribe->setPlainText(sound->getTranscript());
    // Must follow the filling of the box: clear() and setPlainText() emit textChanged, and
    // memTranscribeChange() then marks the text as unsaved.
    fNeedToSave = false;
    btnSave->setEnabled(false);
}

void TfrTranscribe::memTranscribeChange()
{
    if (fShowsNotice)
        return; // the notice is not the user's text
    fNeedToSave = true;
    btnSave->setEnabled(true);
}

void TfrTranscribe::setTranscribing(bool busy)
{
    progress->setVisible(busy);
    btnTranscribeOrCancel->setText(busy ? translate("Cancel") : translate("Speech to text"));
}

void TfrTranscribe::backToIdle()
{
    fIsTranscribing = false;
    fCancel = false;
    setTranscribing(false);
}

void TfrTranscribe::btnTranscribeOrCancelClick()
{
    if (!SoundMgr::isIdleNow()) {
        UserDialogs::instance()->beep();
        return;
    }
    if (fIsTranscribing) {
        // Nothing stops here. The run learns of the wish when its next tpProgress copies the flag
        // into Cancel.
        fCancel = true;
        return;
    }
    // Without the engine nothing overwrites the text: no question about it.
    if (!isSpeechAvailable()) {
        showNotSupported();
        return;
    }
    if (!memTranscribe->toPlainText().isEmpty() && !transcription_steps::confirmOverwrite())
        return;
    const ISoundTrackPtr sound = selectedSoundOf(fZavForm);
    if (!sound)
        return;
    setTranscribing(true);
    // Lets the bar and the Cancel caption be painted before the transcriber is called.
    QCoreApplication::processEvents();
    transcription_steps::startProgress(*progress, sound->getDuration());
    // Set before the call, because progress may be reported before fTranscriber returns. The run
    // keeps its own sound this way, whatever is selected later.
    fHeardSound = sound;
    fHeard.clear();
    try {
        // The callback holds a bare pointer to the panel, so the panel must outlive the run.
        fTranscriber(sound,
            [this](const QString& text, int endPos, TranscriptionProgressStateType state, bool& cancel) {
                onTranscriptionProgress(text, endPos, state, cancel);
            });
    } catch (...) {
        // A run that failed to start never reports its end: the panel must not wait for it.
        backToIdle();
        throw;
    }
    // A request that was refused (and reported) returns without ever starting: nothing will end it later.
    if (!fIsTranscribing)
        backToIdle();
}

void TfrTranscribe::showNotSupported()
{
    // A second click while the notice stands must not store the notice itself as the user's text.
    if (!fShowsNotice) {
        fTextBeforeNotice = memTranscribe->toPlainText();
        fUnsavedBeforeNotice = fNeedToSave;
        // Raised before setPlainText() below, so that memTranscribeChange() ignores the change.
        fShowsNotice = true;
        btnSave->setEnabled(false);
    }
    memTranscribe->setReadOnly(true);
    memTranscribe->setPlainText(transcription_steps::notSupportedText());
}

bool TfrTranscribe::eventFilter(QObject* watched, QEvent* event)
{
    if (fShowsNotice && (watched == memTranscribe || watched == memTranscribe->viewport())
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        fShowsNotice = false;
        memTranscribe->setReadOnly(false);
        memTranscribe->setPlainText(fTextBeforeNotice);
        // The setPlainText() above has just marked the text as unsaved, because the notice flag
        // was already down. This puts back the state from before the notice.
        fNeedToSave = fUnsavedBeforeNotice;
        btnSave->setEnabled(fNeedToSave);
    }
    // The event still goes on to the box, which is writable again: a letter that ends the notice
    // is also typed into the restored text.
    return QFrame::eventFilter(watched, event);
}

bool TfrTranscribe::showsHeardSound() const
{
    return !fHeardSound || selectedSoundOf(fZavForm) == fHeardSound;
}

void TfrTranscribe::appendText(const QString& phrase)
{
    // Starts from what the box holds now, so corrections typed during the run survive: "good" and
    // then "day" give "good day". Setting the whole text puts the cursor at the start, hence the
    // move to the end.
    const QString present = memTranscribe->toPlainText();
    memTranscribe->setPlainText(present.isEmpty() ? phrase : present + QLatin1Char(' ') + phrase);
    memTranscribe->moveCursor(QTextCursor::End);
}

void TfrTranscribe::onTranscriptionProgress(
    const QString& text, int endPos, TranscriptionProgressStateType state, bool& Cancel)
{
    switch (state) {
    case tpStart:
        fCancel = false;
        fIsTranscribing = true;
        memTranscribe->clear();
        break;
    case tpProgress:
        // QProgressBar ignores a value outside its range. With a maximum of 2500, an endPos of
        // 2600 would leave the bar where it was; clamped, it fills the bar.
        progress->setValue(std::clamp(endPos, progress->minimum(), progress->maximum()));
        // Collected apart from the box, so that the phrases are still complete if the user moves
        // to another sound during the run.
        fHeard = fHeard.isEmpty() ? text : fHeard + QLatin1Char(' ') + text;
        // Once the user has chosen another sound, the box holds that sound's transcript.
        if (showsHeardSound())
            appendText(text);
        if (fCancel)
            Cancel = true;
        break;
    case tpFinished:
        // The panel is idle again before the save, so a save that throws does not leave it showing
        // a run.
        fIsTranscribing = false;
        setTranscribing(false);
        // If the heard sound is still selected, the box is saved together with the user's
        // corrections. Otherwise the box belongs to another sound, and the collected phrases go to
        // the heard one.
        reportFailures([this] {
            if (showsHeardSound())
                btnSaveClick();
            else
                saveTranscript(fHeardSound, fHeard);
        });
        // Only after the save, which receives fHeardSound by reference.
        fHeardSound.reset();
        break;
    }
}

void TfrTranscribe::btnSaveClick()
{
    if (fShowsNotice)
        return;
    const bool wasUnsaved = fNeedToSave;
    // Cleared before the save because fAfterTranscriptionSaved runs inside it: a change which that
    // callback makes to the text then stays marked as unsaved.
    fNeedToSave = false;
    btnSave->setEnabled(false);
    if (!saveTranscript(selectedSoundOf(fZavForm), memTranscribe->toPlainText())) {
        // The text is still unsaved: the user can save it once the sound is free.
        fNeedToSave = wasUnsaved;
        btnSave->setEnabled(wasUnsaved);
    }
}

bool TfrTranscribe::saveTranscript(const ISoundTrackPtr& sound, const QString& text)
{
    if (!transcription_steps::saveTranscript(sound, text))
        return false;
    // Without a sound the step above reports success although nothing was written, so the callback
    // is left out.
    if (sound && fAfterTranscriptionSaved)
        fAfterTranscriptionSaved(this, sound);
    return true;
}

} // namespace tellora
