/*
 * Turns the current sound into text in an editor and saves that text with the sound. One button
 * starts a run or cancels it, depending on fIsTranscribing; the recogniser then reports start,
 * phrases and end to onTranscriptionProgress, which fills the editor and finally saves.
 * fHeardSound holds the sound of the run, so the text reaches it even if another is selected
 * meanwhile. showTranscribing does the layout below the editor for both looks, and resizing and
 * new captions go through it too.
 */
#include "addin-pages/TranscriptionPanel.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/SkinApplication.h"
#include "addin-pages/TranscribeEdit.h"
#include "common/SystemUtils.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "shell/ShellLook.h"
#include "shell/TranscriptionSteps.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "transcription/TTranscribeMgr.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressBar>

namespace tellora {

namespace {

// The buttons' centre width.
constexpr int kTranscribeButtonWidth = 120;

// Null when there is no live manager as well as when it has no sound, so callers need one check.
ISoundTrackPtr currentSound()
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    return mgr ? mgr->Sound() : nullptr;
}

// Has a visible effect just on widgets that fill their own background, which is why the
// constructor turns that on.
void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
}

} // namespace

// Builds the panel hidden, at the given place in the dialog's form; whoever owns it shows it.
TranscriptionPanel::TranscriptionPanel(IZavForm* dlg, int aLeft, int aTop, int aWidth, int aHeight)
    : QFrame(dlg->getForm())
{
    setObjectName(QStringLiteral("TranscriptionPanel"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setGeometry(aLeft, aTop, aWidth, aHeight);
    const ZavSkin& skin = skin_application::skinOfHost(parentWidget());
    setBackground(this, colorToQColor(skin.TrayBackground()));
    hide();

    fEditor = new TranscribeEdit(this);
    fEditor->setObjectName(QStringLiteral("editor"));
    fEditor->setFont(ShellLook::formFont());
    fEditor->setGeometry(8, 0, aWidth - 8, aHeight - 100);
    fEditor->skinChanged(skin);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setTextVisible(false);
    progress->setRange(0, 200);
    progress->setValue(40);
    progress->hide();

    btnTranscribe = button(skin, "btnTranscribe");
    btnPlay = button(skin, "btnPlay");
    btnSave = button(skin, "btnSave");
    btnTranscribe->setCaption(translate("Speech to text"));
    btnPlay->setCaption(translate("Play"));
    btnSave->setCaption(translate("Save transcription"));
    connect(btnTranscribe, &TOzSpeedButton::OnClick, this,
        [this] { reportFailures([this] { transcribeOrCancel(); }); });
    connect(btnPlay, &TOzSpeedButton::OnClick, this,
        [this] { reportFailures([this] { fEditor->requestPlayback(); }); });
    connect(
        btnSave, &TOzSpeedButton::OnClick, this, [this] { reportFailures([this] { saveTranscription(); }); });

    // Null selects the default, so both functions are set before the first click can call them.
    setTranscriber(nullptr);
    setSpeechAvailability(nullptr);
    // Qt holds back the resize event of a widget that is not shown, so the first layout is done by
    // hand, once all the children it touches exist. The event itself is not read.
    resizeEvent(nullptr);
    if (QWidget* form = parentWidget()) {
        // The gaps to the form's right and bottom edges are measured once and kept by eventFilter.
        // A panel at x 10, 500 wide in a form of 800, has its right edge at 509 and a gap of 290;
        // when the form grows to 900, the panel becomes 600 wide. The 1 is there because QRect's
        // right and bottom name the last pixel inside.
        fFormMargins = QMargins(
            0, 0, form->width() - geometry().right() - 1, form->height() - geometry().bottom() - 1);
        form->installEventFilter(this);
    }
}

TranscriptionPanel::~TranscriptionPanel() = default;

TOzSpeedButton* TranscriptionPanel::button(const ZavSkin& skin, const char* name)
{
    TOzSpeedButton* b = skin.ButtonBuilder().createButton(this, kTranscribeButtonWidth, true);
    b->setObjectName(QLatin1String(name));
    QFont f = ShellLook::formFont();
    f.setPointSize(8);
    b->setFont(f);
    skin_application::applyToComponent(skin, b);
    return b;
}

void TranscriptionPanel::setTranscriber(Transcriber value)
{
    fTranscriber = transcription_steps::transcriberOr(std::move(value));
}

// A null value falls back to isSpeechAvailable, so the check can be called without testing it
// first.
void TranscriptionPanel::setSpeechAvailability(Availability value)
{
    fSpeechAvailable = value ? std::move(value) : Availability(&isSpeechAvailable);
}

bool TranscriptionPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Anchored on all four sides: the panel grows and shrinks with the form.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        const QWidget* form = parentWidget();
        setGeometry(QRect(pos(),
            QSize(form->width() - x() - fFormMargins.right(), form->height() - y() - fFormMargins.bottom())));
    }
    return QFrame::eventFilter(watched, event);
}

void TranscriptionPanel::resizeEvent(QResizeEvent*)
{
    // The editor fills the panel above the buttons; the buttons keep their distance from the bottom.
    fEditor->resize(width() - 8, height() - 100);
    showTranscribing(progress->isVisible());
}

// Lays out everything below the editor from the top down. In a panel 300 high the editor ends at
// 199, so the bar stands at 205; btnTranscribe goes to 223 below the bar during a run and to 205,
// the bar's own place, when idle.
void TranscriptionPanel::showTranscribing(bool on)
{
    const int below = fEditor->geometry().bottom() + 1 + 5;
    progress->setGeometry(8, below, 230, 13);
    progress->setVisible(on);
    btnTranscribe->setCaption(on ? translate("Cancel") : translate("Speech to text"));
    const GlyphBuilder& builder = skin_application::skinOfHost(parentWidget()).ButtonBuilder();
    // After the caption, which can change the width, and before the moves, since btnPlay is placed
    // from the right edge of btnTranscribe.
    for (TOzSpeedButton* b : { btnTranscribe, btnPlay, btnSave })
        page_look::fitButton(b, builder, kTranscribeButtonWidth);
    btnTranscribe->move(8, on ? progress->geometry().bottom() + 1 + 5 : progress->y());
    btnPlay->move(btnTranscribe->geometry().right() + 1 + 8, btnTranscribe->y());
    btnSave->move(8, btnTranscribe->geometry().bottom() + 1 + 5);
}

void TranscriptionPanel::fitTexts()
{
    // Asks for the bar's own hidden flag: isVisible would also be false while the page around it
    // is hidden, and a running transcription would get the idle look.
    showTranscribing(!progress->isHidden());
}

// Undoes the preparations of a run that did not start. With fHeardSound cleared, saving goes to
// the current sound again.
void TranscriptionPanel::backToIdle()
{
    fIsTranscribing = false;
    fCancel = false;
    fHeardSound.reset();
    showTranscribing(false);
}

// During a run the click only notes the wish to cancel; the recogniser learns of it with its next
// phrase. Otherwise it starts a run, after asking about text that would be overwritten.
// fIsTranscribing is not set here but by the recogniser's start report.
void TranscriptionPanel::transcribeOrCancel()
{
    if (fIsTranscribing) {
        fCancel = true;
        return;
    }
    if (!fEditor->toPlainText().isEmpty() && !transcription_steps::confirmOverwrite())
        return;
    if (!fSpeechAvailable()) {
        fEditor->setPlainText(transcription_steps::notSupportedText());
        return;
    }
    // Without a sound nothing runs, and the panel keeps its idle look.
    const ISoundTrackPtr sound = currentSound();
    if (!sound)
        return;
    showTranscribing(true);
    // The recogniser may go on after the page that showed the panel was closed, and the page may
    // close while the pending events run: a panel that is gone tells the recogniser to stop.
    QPointer<TranscriptionPanel> self(this);
    // Lets the cancel look appear before the recogniser is called.
    QCoreApplication::processEvents();
    if (!self)
        return;
    transcription_steps::startProgress(*progress, sound->getDuration());
    // Remembered before the start, so that the reports of the run find their sound.
    fHeardSound = sound;
    try {
        fTranscriber(sound,
            [self](const QString& text, int endPos, TranscriptionProgressStateType state, bool& cancel) {
                if (self)
                    self->onTranscriptionProgress(text, endPos, state, cancel);
                else
                    cancel = true;
            });
    } catch (...) {
        // A run that failed to start never reports its end: the panel must not wait for it.
        if (self)
            backToIdle();
        // Goes on to the reportFailures around the click.
        throw;
    }
    // A request that was refused (and reported) returns without ever starting.
    if (self && !fIsTranscribing)
        backToIdle();
}

void TranscriptionPanel::onTranscriptionProgress(
    const QString& text, int endPos, TranscriptionProgressStateType state, bool& Cancel)
{
    switch (state) {
    case tpStart:
        fCancel = false;
        fIsTranscribing = true;
        fEditor->transcriptionStarts();
        break;
    case tpProgress:
        // QProgressBar ignores a value outside its range, so a position past the end is clamped to
        // fill the bar: in a range of 0 to 200, 250 becomes 200. The stamp below gets the
        // unclamped time.
        progress->setValue(std::clamp(endPos, progress->minimum(), progress->maximum()));
        fEditor->addPhrase(text, endPos);
        if (fCancel)
            Cancel = true;
        break;
    case tpFinished:
        // The order matters: the leftover stamp goes before the text is saved, the run counts as
        // ended before the save handler may load another text, and fHeardSound is kept until the
        // save is done. reportFailures keeps a failed save from skipping that last reset.
        fEditor->endOfTranscription();
        fIsTranscribing = false;
        showTranscribing(false);
        reportFailures([this] { saveTranscription(); });
        fHeardSound.reset();
        break;
    }
}

// Saves into the sound that was heard, or the current one outside a run. If A was heard and B
// chosen meanwhile, A gets the text, and the handler, called only after a successful save, can
// then show B's.
void TranscriptionPanel::saveTranscription()
{
    const ISoundTrackPtr sound = fHeardSound ? fHeardSound : currentSound();
    if (!sound)
        return;
    if (transcription_steps::saveTranscript(sound, fEditor->toPlainText()) && fAfterTranscriptionSaved)
        fAfterTranscriptionSaved(this, sound);
}

// Replaces the whole text, so it must not be called during a run. Without a current sound the
// editor keeps what it has.
void TranscriptionPanel::loadTextFromSound()
{
    if (const ISoundTrackPtr sound = currentSound())
        fEditor->setPlainText(sound->getTranscript());
}

void TranscriptionPanel::skinChanged(const ZavSkin& skin)
{
    fEditor->skinChanged(skin);
    // The palette holds a copy of the colour, so a new skin has to set it again.
    setBackground(this, colorToQColor(skin.TrayBackground()));
    // New glyphs at each button's width, captions in the tray's foreground.
    for (TOzSpeedButton* b : { btnTranscribe, btnPlay, btnSave })
        skin_application::applyToComponent(skin, b);
}

} // namespace tellora
