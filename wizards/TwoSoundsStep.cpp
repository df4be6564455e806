/*
 * Runs the part of a wizard page that handles two sounds: it shows both files with their
 * durations, previews either one and offers Continue once a second sound is there. loadFirstSound
 * takes the sound being edited, setSecondSound a chosen file, and play starts or stops one preview
 * while locking the other row's button. The playing flags, Play buttons and footer state have to
 * change together. Work that must wait for playback to end goes through stopPreviewThen.
 */
#include "wizards/TwoSoundsStep.h"

#include "common/MurmexException.h"
#include "common/Translation.h"
#include "shell/ShellLook.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgr.h"
#include "sounds/TCoVoiceRecorder.h"
#include "wizards/SoundEditing.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QPushButton>

namespace tellora {

namespace {

QLabel* label(QWidget* parent, const char* name, const QRect& place, bool bold)
{
    auto* result = new QLabel(parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(place);
    if (bold) {
        QFont font = result->font();
        font.setBold(true);
        result->setFont(font);
    }
    return result;
}

} // namespace

TwoSoundsStep::~TwoSoundsStep()
{
    // Calls stopClipPreview directly, as stopPreview would also relabel the buttons of a page that
    // is going away.
    if (previewRunning())
        stopClipPreview();
}

void TwoSoundsStep::addComponents()
{
    lblFile1 = label(this, "lblFile1", QRect(24, 16, 58, 13), true);
    lblSound = label(this, "lblSound", QRect(88, 16, 209, 13), false);
    lblDuration1 = label(this, "lblDuration1", QRect(177, 45, 72, 13), false);
    lblFile2 = label(this, "lblFile2", QRect(24, 95, 58, 13), true);
    lblSound2 = label(this, "lblSound2", QRect(88, 95, 209, 13), false);
    lblDuration2 = label(this, "lblDuration2", QRect(177, 127, 72, 13), false);
    btnPlay1 = addStepButton(this, "btnPlay1", QRect(88, 40, 75, 25), [this] { btnPlay1Click(); });
    btnChange = addStepButton(this, "btnChange", QRect(339, 90, 75, 25), [this] { btnChangeClick(); });
    btnPlay2 = addStepButton(this, "btnPlay2", QRect(88, 122, 75, 25), [this] { btnPlay2Click(); });
}

void TwoSoundsStep::loadFirstSound()
{
    const ISoundTrackPtr sound = editedSound(*fMgr);
    // Checked before fSound is assigned, so a failure here leaves the earlier sound in place.
    if (!sound || !sound->getClassification())
        throw MurmexException(QStringLiteral("No soundtrack"));
    fSound = sound;
    fSound->getHeaderEditor()->loadHeaderInfo(fSound, false);
    showFileName(lblSound, fSound->getClassification());
    lblDuration1->setText(fSound->getDurationAsString());
}

void TwoSoundsStep::layoutSoundRows()
{
    lblFile1->setText(translate("File 1"));
    lblFile2->setText(translate("File 2"));
    btnChange->setText(translate("Change") + QStringLiteral("…"));
    btnPlay1->setText(translate(fPlaying1 ? "Stop" : "Play"));
    btnPlay2->setText(translate(fPlaying2 ? "Stop" : "Play"));
    btnPlay1->setEnabled(fSound && fSound->getClassification());
    btnPlay2->setEnabled(fSound2 && fSound2->getClassification());
}

void TwoSoundsStep::showFileName(QLabel* label, const IFileInfoPtr& file)
{
    const QString name = file ? file->FullName() : QString();
    // Elided in the middle, a long path keeps its beginning and its file name; the tooltip has it
    // whole. The label must have its final width by now. A null file empties both.
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->width()));
    label->setToolTip(name);
}

void TwoSoundsStep::setSecondSound(const IFileInfoPtr& file)
{
    if (!file || !file->Exists()) {
        fSound2 = nullptr;
        showFileName(lblSound2, nullptr);
        lblDuration2->clear();
        btnPlay2->setEnabled(false);
        setButtonStateNow(wbsCancel);
        return;
    }
    fSound2 = soundOverFile(file);
    showFileName(lblSound2, file);
    {
        // A file that cannot be read is said once, by the step, when it is used.
        const TCoVoiceRecorder::ReportedByCaller reportedByTheStep;
        fSound2->getHeaderEditor()->loadHeaderInfo(fSound2, false);
    }
    lblDuration2->setText(fSound2->getDurationAsString());
    setButtonStateNow(wbsContinueCancel);
    btnPlay2->setEnabled(true);
    fPlaying2 = false;
}

// Takes an enabled second Play button as the sign that a second sound is there, so that button
// must be right first: play re-enables it, and onPreviewFinished calls resetPlayButtons, before
// asking.
TWizardButtonState TwoSoundsStep::choosingState() const
{
    return btnPlay2->isEnabled() ? wbsContinueCancel : wbsCancel;
}

void TwoSoundsStep::play(int which)
{
    // References to the members, so one body serves both rows and setting playing changes
    // fPlaying1 or fPlaying2 itself.
    bool& playing = which == 1 ? fPlaying1 : fPlaying2;
    QPushButton* own = which == 1 ? btnPlay1 : btnPlay2;
    QPushButton* other = which == 1 ? btnPlay2 : btnPlay1;
    const ISoundTrackPtr& sound = which == 1 ? fSound : fSound2;
    const ISoundTrackPtr& otherSound = which == 1 ? fSound2 : fSound;
    if (!playing) {
        // State, flag and buttons are set before playback starts, so that onPreviewFinished finds
        // them complete whenever it comes. Continue stays hidden while a sound plays.
        setButtonStateNow(wbsCancel);
        playing = true;
        own->setText(translate("Stop"));
        other->setEnabled(false);
        startClipPreview(this, sound, [this] { onPreviewFinished(); });
        return;
    }
    playing = false;
    own->setText(translate("Play"));
    stopClipPreview();
    other->setEnabled(otherSound && otherSound->getClassification());
    setButtonStateNow(choosingState());
}

void TwoSoundsStep::btnPlay1Click()
{
    play(1);
}

void TwoSoundsStep::btnPlay2Click()
{
    play(2);
}

void TwoSoundsStep::onPreviewFinished()
{
    SoundMgr::getInstance().setOnEasyPlaybackFinished({});
    resetPlayButtons();
    setButtonStateNow(choosingState());
}

void TwoSoundsStep::resetPlayButtons()
{
    fPlaying1 = fPlaying2 = false;
    btnPlay1->setText(translate("Play"));
    btnPlay2->setText(translate("Play"));
    btnPlay1->setEnabled(fSound && fSound->getClassification());
    btnPlay2->setEnabled(fSound2 && fSound2->getClassification());
}

void TwoSoundsStep::btnChangeClick()
{
    chooseSecondFile();
}

// Leaves the footer buttons as they are; stopPreviewThen sets them around this call.
void TwoSoundsStep::stopPreview()
{
    if (!previewRunning())
        return;
    stopClipPreview();
    resetPlayButtons();
}

void TwoSoundsStep::stopPreviewThen(std::function<void()> next)
{
    if (!previewRunning()) {
        next();
        return;
    }
    stopPreview();
    // Neither footer button shows while the player is stopping, so the user cannot continue or
    // cancel in between; TfoWizard ignores Escape too while Cancel is hidden.
    setButtonStateNow(wbsNone);
    afterClipPlayerStop(this, [this, next = std::move(next)] {
        // Set before next runs, so that a state chosen by next is not overwritten.
        setButtonStateNow(choosingState());
        next();
    });
}

} // namespace tellora
