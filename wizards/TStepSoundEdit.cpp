/*
 * Builds a menu of four buttons, each with an explanation beside it, and carries out the clicked
 * choice on the wizard's edited sound. The click handlers fetch that sound anew through sound(),
 * and without one they do nothing. Mixing and merging hand over to another step by name,
 * continuing either closes the wizard or goes through TStepSoundToWav first, and exporting is done
 * here in exportSoundTo. addComponents has to run before doLayout, which writes through the
 * pointers it fills.
 */
#include "wizards/TStepSoundEdit.h"

#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "sounds/FormatMgr.h"
#include "sounds/HeaderEditor.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/IZavForm.h"
#include "sounds/takes/PcmTakeCopy.h"
#include "wizards/IWizardContainer.h"
#include "wizards/SoundEditing.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QPushButton>

namespace tellora {

void TStepSoundEdit::addComponents()
{
    // One line of the menu. The double pointers address the step's own members, so the loop below
    // can fill them. A button's place is not stored: its top comes from the label, so the label at
    // y 140 gets its button at (55, 140).
    struct Row {
        QPushButton** button;
        const char* buttonName;
        QLabel** label;
        const char* labelName;
        QRect labelPlace;
        void (TStepSoundEdit::*click)();
    };
    const Row rows[] = {
        { &btnContinueRecording, "btnContinueRecording", &lblContinueRecording, "lblContinueRecording",
            QRect(242, 64, 240, 41), &TStepSoundEdit::btnContinueRecordingClick },
        { &btnMixSounds, "btnMixSounds", &lblMixSounds, "lblMixSounds", QRect(245, 140, 237, 39),
            &TStepSoundEdit::btnMixSoundsClick },
        { &btnMerge, "btnMerge", &lblMerge, "lblMerge", QRect(242, 222, 237, 43),
            &TStepSoundEdit::btnMergeClick },
        { &btnExport, "btnExport", &lblExport, "lblExport", QRect(245, 307, 237, 39),
            &TStepSoundEdit::btnExportClick },
    };
    for (const Row& row : rows) {
        // Copied out of the row because the lambda lives as long as the connection, while the
        // table ends with this function. A captured reference to row would dangle at the first
        // click.
        const auto click = row.click;
        QPushButton* button = addStepButton(this, row.buttonName, QRect(55, row.labelPlace.top(), 140, 25),
            [this, click] { (this->*click)(); });
        *row.button = button;
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(row.labelName));
        label->setGeometry(row.labelPlace);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        *row.label = label;
    }
}

void TStepSoundEdit::activate(TWizardStep*)
{
    fTitle = translate("Edit sound");
    fButtonState = wbsCancel;
    doLayout();
    fMgr->display(this);
}

void TStepSoundEdit::doLayout()
{
    const QString more = QStringLiteral("…");
    btnContinueRecording->setText(translate("Continue recording"));
    lblContinueRecording->setText(translate("Continue recording at the end of this sound track."));
    btnMixSounds->setText(translate("Mix") + more);
    lblMixSounds->setText(translate("Mix this sound file and another sound file together. Great for adding "
                                    "background music to your voice message!"));
    btnMerge->setText(translate("Append") + more);
    lblMerge->setText(translate("Merge this sound file with another by either appending or prepending the "
                                "other sound file. "));
    btnExport->setText(translate("Export") + more);
    lblExport->setText(
        translate("Save this audio file as a compressed audio file or as an uncompressed WAVE file. "));
}

QString TStepSoundEdit::getPotentialSuccessorSteps()
{
    // The same names that the click handlers pass to fMgr->activate, so the two have to be changed
    // together.
    return QStringLiteral("TStepSoundToWav, TStepMergeSounds, TStepMixSounds");
}

ISoundTrackPtr TStepSoundEdit::sound() const
{
    return editedSound(*fMgr);
}

void TStepSoundEdit::btnContinueRecordingClick()
{
    const ISoundTrackPtr current = sound();
    if (!current)
        return;
    const IFileInfoPtr original = current->getOriginal();
    // Both tests count: a sound may have no original, or one whose file is gone. Either case falls
    // through to TStepSoundToWav, which makes the WAV before the recording goes on.
    if (original && original->Exists()) {
        fMgr->View()->forwardAction(ACTION_RECORD_APPEND);
        onCancelButtonClicked();
        return;
    }
    fMgr->activate(QStringLiteral("TStepSoundToWav"), this);
}

void TStepSoundEdit::btnMixSoundsClick()
{
    if (sound())
        fMgr->activate(QStringLiteral("TStepMixSounds"), this);
}

void TStepSoundEdit::btnMergeClick()
{
    if (sound())
        fMgr->activate(QStringLiteral("TStepMergeSounds"), this);
}

void TStepSoundEdit::btnExportClick()
{
    const ISoundTrackPtr current = sound();
    if (!current)
        return;
    // A null target leaves the menu open. The result is not needed here, since exportSoundTo
    // closes the wizard itself on success.
    if (const IFileInfoPtr target = askSoundExportTarget(current))
        exportSoundTo(current, target);
}

bool TStepSoundEdit::exportSoundTo(const ISoundTrackPtr& sound, const IFileInfoPtr& target)
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (!file || !target)
        return false;
    const IHeaderEditorPtr editor = sound->getHeaderEditor();
    editor->loadHeaderInfo(sound, false);
    const TAudioFormat sourceFormat = editor->getAudioFormat(sound);
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    const TAudioFormat targetFormat = formats->extensionToAudioFormat(target);

    // Case is ignored, so "TAKE.WAV" and "take.wav" share an extension. A target equal to the
    // source is turned away before anything is written over it.
    const bool sameExtension = file->Extension().compare(target->Extension(), Qt::CaseInsensitive) == 0;
    if (sameExtension && file->equals(target))
        return false;
    // A PCM ".wav" into another ".wav" takes the first branch. An ADPCM ".wav" into a ".wav" fails
    // the second test there and goes through asPcm to copyPcmTake. A target in a format other than
    // tafWav, with another extension than the source, goes through asPcm to convertWav. If asPcm
    // gives null, written stays false.
    bool written = false;
    if (sameExtension && sourceFormat != tafAdpcm) {
        // A copy of the file, its tags with it.
        written = formats->convertWav(file, target, tafWav);
    } else if (const IFileInfoPtr pcm = formats->asPcm(sound)) {
        // An ADPCM sound leaves as PCM even into a ".wav" of its own. A WAV is written in our own
        // shape, with the bext block that keeps the title and speaker.
        if (targetFormat == tafWav) {
            QString error;
            written = copyPcmTake(pcm->FullName(), target->FullName(), true, &error);
            if (!written)
                ErrorHandler::instance().error(target->Name() + QStringLiteral(": ") + error);
        } else {
            written = formats->convertWav(pcm, target, targetFormat);
        }
        // The PCM can be the sound's stored file or its working WAV, and both must survive the
        // export. Only a file that is neither was made for this conversion and is deleted, whether
        // or not the writing succeeded.
        if (!pcm->equals(file) && !pcm->equals(sound->getOriginal()))
            pcm->deleteFile();
        // The conversion carries the audio only: the copy gets the sound's title and speaker.
        if (written)
            HeaderEditor::writeTagsInto(sound, target, HeaderEditor::getEditor(targetFormat));
    }
    if (written)
        onCancelButtonClicked();
    return written;
}

} // namespace tellora
