/*
 * Shows the sound's title and speaker on the head and lets the user change them in place.
 * eventFilter drives the editing: a click on a label opens its edit through openTitleEdit, Return
 * goes to commitTitleEdit and Escape to cancelTitleEdit. updateTitle rewrites the labels from the
 * sound and closes any open edit, so text not yet committed is lost when it runs. A commit writes
 * to the sound first, then to its store, and takes the change back if the file turns out
 * untouched.
 */
#include "addin-pages/TFoSoundDialog2.h"

// The title and speaker on the head, and their edits: opened by a click, written into the sound
// and its file.

#include "addin-pages/AbstractPage.h"
#include "addin-pages/TrayManager.h"
#include "common/ErrorHandler.h"
#include "common/FileStamp.h"
#include "common/Translation.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "sounds/DefaultTitleRenderer.h"
#include "sounds/ISoundStore.h"
#include "sounds/ISoundTrack.h"
#include "sounds/ITitleRenderer.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace tellora {

void TFoSoundDialog2::updateTitle()
{
    if (fDestroying)
        return;
    lblTitle->show();
    lblAuthor->show();
    txEditing->hide();
    txAuthor->hide();
    const ISoundTrackPtr sound = getSound();
    // Falls back to the default renderer while no playlist has supplied one, so the calls below
    // have a renderer even before the first setPlayList.
    const ITitleRendererPtr renderer
        = fTitleRenderer ? fTitleRenderer : DefaultTitleRenderer::getDefaultRenderer();
    lblTitle->setText(renderer->asText(sound, fPlayList.get()));
    lblAuthor->setText(renderer->asAuthor(sound, fPlayList.get()));
    if (!fNoHint)
        lblTitle->setToolTip(renderer->asToolTip(sound, fPlayList.get()));
    btnTranscript->setVisible(sound && sound->hasTranscript());
    updatePosition();
    // The tray's pages show the title, or the file name that follows it, in controls of their own.
    if (fTrayMgr)
        for (AbstractPage* page : { fTrayMgr->getActivePage(), fTrayMgr->getAlternatePage() })
            if (page)
                page->soundTitleShown();
}

QLineEdit* TFoSoundDialog2::titleEdit(const char* name, QLabel* shownFor)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(shownFor->geometry());
    edit->setFont(shownFor->font());
    edit->setFrame(false);
    edit->hide();
    edit->installEventFilter(this);
    shownFor->installEventFilter(this);
    return edit;
}

// Editing needs a sound and an idle sound manager, and recording must not be disabled. A playlist
// must allow both recording and title edits; without a playlist the first conditions are enough.
bool TFoSoundDialog2::canEditTitle() const
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr || !mgr->Sound() || fRecordingDisabled || !mgr->State() || !mgr->State()->isIdle())
        return false;
    return !fPlayList || (fPlayList->getRecordEnabled() && fPlayList->getTitleEditEnabled());
}

bool TFoSoundDialog2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblTitle || watched == lblAuthor) {
        auto* clicked = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Enter && canEditTitle()) {
            QFont italic = clicked->font();
            italic.setItalic(true);
            clicked->setFont(italic);
        } else if (event->type() == QEvent::Leave) {
            // Unlike Enter, this does not ask canEditTitle: editing may have become impossible
            // while the mouse was over the label, and the italic has to go all the same.
            QFont upright = clicked->font();
            upright.setItalic(false);
            clicked->setFont(upright);
        } else if (event->type() == QEvent::MouseButtonRelease && canEditTitle()) {
            openTitleEdit(clicked);
            return true;
        }
    } else if ((watched == txEditing || watched == txAuthor) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An exception must not escape from an event handler into Qt's event loop, so it is
            // reported here.
            try {
                commitTitleEdit();
            } catch (const std::exception& ex) {
                ErrorHandler::instance().error(ex);
            }
            // Returning true uses up the key, so Return does not travel on to the edit or the
            // window.
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelTitleEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFoSoundDialog2::openTitleEdit(QLabel* clicked)
{
    QLineEdit* edit = clicked == lblTitle ? txEditing : txAuthor;
    clicked->hide();
    edit->setText(clicked->text());
    edit->show();
    edit->setFocus();
    edit->selectAll();
}

void TFoSoundDialog2::cancelTitleEdit()
{
    txEditing->hide();
    txAuthor->hide();
    lblTitle->show();
    lblAuthor->show();
}

void TFoSoundDialog2::commitTitleEdit()
{
    // Opening an edit hides its label, so two visible labels mean that nothing is being edited.
    if (lblTitle->isVisible() && lblAuthor->isVisible())
        return;
    // Whatever happens below, the labels come back and the edits go.
    struct ShowLabels {
        TFoSoundDialog2* window;
        // Runs on every way out, an exception included. As the edits are hidden only then or in
        // updateTitle, their visibility can still be used below to tell which one is open.
        ~ShowLabels() { window->cancelTitleEdit(); }
    } showLabels { this };
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    const ISoundTrackPtr sound = mgr ? mgr->Sound() : nullptr;
    if (!sound) {
        QApplication::beep();
        return;
    }
    const bool titleChanged = txEditing->isVisible() && txEditing->text() != lblTitle->text();
    // The speaker is compared only if the title has not changed, so one call writes one of the
    // two. Text equal to the label's counts as no change and leaves the file alone.
    const bool authorChanged
        = !titleChanged && txAuthor->isVisible() && txAuthor->text() != lblAuthor->text();
    if (!titleChanged && !authorChanged)
        return;
    // Set only after the early returns above. Qt keeps override cursors on a stack, so each one
    // set needs its one restore, which the destructor below provides.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    mgr->unblockFile();
    const IFileInfoPtr file = sound->getClassification();
    const bool stored = file && file->Exists();
    if (stored) {
        // The store would take a file it may not write for one that is in use.
        QFile probe(file->FullName());
        // Opening for reading and writing leaves the content as it is, but would create a missing
        // file, which is why only an existing one is probed. The probe closes at the end of this
        // block, before the store writes.
        if (!probe.open(QIODevice::ReadWrite)) {
            ErrorHandler::instance().error(
                tellora::translate("The title could not be saved: the file cannot be written.")
                + QStringLiteral(" ") + file->FullName() + QStringLiteral(" (") + probe.errorString()
                + QStringLiteral(")"));
            updateTitle();
            return;
        }
    }
    const QString oldTitle = sound->getTitle();
    const QString oldAuthor = sound->getAuthor();
    // Taken before the change, to be compared with the stamp after saving.
    const FileStamp before = file ? FileStamp::of(file->FullName()) : FileStamp {};
    if (titleChanged)
        sound->setTitle(txEditing->text());
    else
        sound->setAuthor(txAuthor->text());
    if (const ISoundStorePtr store = sound->getStore())
        store->saveHeader(sound, false);
    // The store reports its own failures; the head then goes on showing what the file holds, so
    // that the same text can be entered again.
    const IFileInfoPtr now = sound->getClassification();
    // Same file and same stamp mean that nothing was written. If "A" was changed to "B" and saving
    // failed, the sound goes back to "A"; otherwise the label would show "B", and entering "B"
    // again would count as no change. A sound without an existing file keeps its new text.
    if (stored && now && now->equals(file) && FileStamp::of(now->FullName()) == before) {
        sound->setTitle(oldTitle);
        sound->setAuthor(oldAuthor);
    }
    updateTitle();
}

} // namespace tellora
