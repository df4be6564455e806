/*
 * Ties the playlist to the selection in the active word processor document, so the current entry
 * is the audio comment found there. The constructor and stepping look comments up through
 * CommentWrapper, put the sound found into the playlist and hand it to the shared SoundMgr, which
 * plays, records and names the sound to delete. Recording, importing and stepping first pass
 * through mainTextSelection, which turns away selections outside the main text. The document is
 * asked for anew on each call, so an action applies to whichever document is active then.
 */
#include "addin/DocumentWrapper.h"

#include "addin/CommentWrapper.h"
#include "addin/GuidText.h"
#include "addin/TAddInModule.h"
#include "addin/UnreadableNote.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"
#include "common/Translation.h"
#include "sounds/BstrText.h"
#include "sounds/SoundMgr.h"

namespace tellora::addin {

using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

TLogger* documentWrapperLog()
{
    return TLogger::getLogger(QStringLiteral("DocumentWrapper"));
}

// Shared by recording and importing. The sentences are translated piece by piece, which keeps the
// punctuation and line breaks out of the translated texts.
QString notMainTextWarning()
{
    return translate("Comments can only be added to the text of the main document") + QStringLiteral(",\r\n ")
        + translate("not to footnotes, endnotes, comments, textframes etc.") + QStringLiteral("\r\n\r\n")
        + translate("Recording aborted.");
}

} // namespace

DocumentWrapper::DocumentWrapper(WordFactory* factory)
    : fFactory(factory)
{
    const auto store = fFactory->wordStore();
    const ComPtr<IWordDocument> document = store->activeDocument();
    IOfficeApplication* application = store->application();
    ComPtr<IWordSelection> selection;
    ComPtr<IWordRange> range;
    // Without a document or a usable selection the playlist simply starts empty, with no message;
    // the actions check again and warn when they are used.
    if (!document || FAILED(application->get_Selection(selection.put())) || !selection
        || FAILED(selection->get_Range(range.put())))
        return;
    std::unique_ptr<CommentWrapper> wrapper;
    try {
        wrapper = CommentWrapper::findComment(document.get(), range.get(), skipNone, fFactory);
    } catch (const std::exception& error) {
        // The window opens all the same: the user can record elsewhere, and knows why this comment
        // does not play.
        reportUnreadableNote(error);
        return;
    }
    documentWrapperLog()->debug(QStringLiteral("retrieved the wrapper successfully"));
    // A wrapper can come back without a sound. The playlist then stays empty and SoundMgr keeps
    // the sound it had.
    if (wrapper && wrapper->Sound()) {
        documentWrapperLog()->debug(
            QStringLiteral("retrieved a SoundTrack: ") + wrapper->Sound()->getClassification()->Name());
        clear();
        addAndSelect(wrapper->Sound());
        SoundMgr::getInstance().setSound(wrapper->Sound());
    }
}

ComPtr<IWordSelection> DocumentWrapper::mainTextSelection(const QString& warning)
{
    ComPtr<IWordSelection> selection;
    LONG story = 0;
    IOfficeApplication* application = fFactory->wordStore()->application();
    // A failed query counts the same as a selection in a footnote or text frame: the user gets the
    // caller's warning and the result is null. Callers therefore return on null without a message
    // of their own.
    if (!application || FAILED(application->get_Selection(selection.put())) || !selection
        || FAILED(selection->get_StoryType(&story)) || story != wdMainTextStory) {
        ErrorHandler::instance().warn(warning);
        return nullptr;
    }
    return selection;
}

void DocumentWrapper::doRecord(bool)
{
    documentWrapperLog()->debug(QStringLiteral(".doRecord"));
    const auto store = fFactory->wordStore();
    // Checked before the selection, so that a missing document gets its own message and not the
    // one about footnotes.
    if (!store->activeDocument()) {
        ErrorHandler::instance().error(translate("No document selected. Can not start recording.")
            + QStringLiteral("\r\n") + translate("Please open a document before starting to record."));
        return;
    }
    const ComPtr<IWordSelection> selection = mainTextSelection(notMainTextWarning());
    if (!selection)
        return;
    const IFormatMgrPtr formats = getFormatMgr();
    // The one format picks both the file's extension and the sound's format info, so the two
    // agree; change them together.
    const TAudioFormat format = formats->getDestinationFormat(QStringLiteral("mso_word"));
    const IFileInfoPtr file = SystemInfo::getTemporaryFile(
        wordWorkingSubFolder(), QStringLiteral("comment"), formats->audioFormatToExtension(format));
    const ISoundTrackPtr sound = fFactory->newRecording(file);
    formats->initializeFormatInfo(sound, format);
    documentWrapperLog()->debug(QStringLiteral("SoundTrack ") + guidToText(sound->getId())
        + QStringLiteral(" / ") + file->FullName());
    ComBstr text;
    LONG start = 0, end = 0;
    selection->get_Text(text.out());
    selection->get_Start(&start);
    selection->get_End(&end);
    sound->setTitle(CommentWrapper::clipTitle(qstringOf(text.get())));
    sound->setAuthor(AppProps::getDefaultAuthor());
    // The comment goes on these words, whatever is selected when the take ends.
    store->rememberStartRange(sound, start, end);
    // The sound is selected only once its title, author and range are set, and recording starts
    // last. The false asks for a fresh take, whatever the caller passed to doRecord.
    addAndSelect(sound);
    SoundMgr::getInstance().doRecord(sound, false);
}

void DocumentWrapper::deleteSelected()
{
    if (!getDeleteEnabled())
        return;
    SoundMgr& manager = SoundMgr::getInstance();
    // The sound comes from SoundMgr, not from the playlist's selection. It is held here until its
    // comment is deleted, and only then does SoundMgr let go of it.
    if (const ISoundTrackPtr sound = manager.Sound()) {
        CommentWrapper::deleteSound(fFactory->wordStore()->activeDocument().get(), sound);
        manager.setSound(nullptr);
    }
}

bool DocumentWrapper::next()
{
    return step(true);
}

bool DocumentWrapper::previous()
{
    return step(false);
}

// Shared by next and previous. When no comment with a sound turns up it returns false before
// touching the playlist, the selection or SoundMgr, so the current comment stays current.
bool DocumentWrapper::step(bool forward)
{
    const ComPtr<IWordDocument> document = fFactory->wordStore()->activeDocument();
    if (!document)
        return false;
    const ComPtr<IWordSelection> selection = mainTextSelection(forward
            ? translate("Comments are only available in the main part of the document")
            : translate("Comments are only available in the main part of the document."));
    if (!selection)
        return false;
    ComPtr<IWordRange> range;
    if (FAILED(selection->get_Range(range.put())))
        return false;
    // The search starts one position away from the selection's start, because an earlier step left
    // the selection on the comment it found and would otherwise meet it again. With 120 to 135
    // selected, the range collapses to 120, then its start is set to 121 going forward or 119
    // going back.
    range->Collapse(wdCollapseStart);
    LONG start = 0;
    range->get_Start(&start);
    range->put_Start(forward ? start + 1 : start - 1);
    const auto wrapper = CommentWrapper::findComment(
        document.get(), range.get(), forward ? skipForward : skipBackward, fFactory);
    if (!wrapper || !wrapper->Sound()) {
        documentWrapperLog()->debug(QStringLiteral("did not find any next comment"));
        return false;
    }
    documentWrapperLog()->debug(QStringLiteral("found wrapper"));
    clear();
    addAndSelect(wrapper->Sound());
    // Moving the selection onto the comment shows the user where it is and gives the next step its
    // starting point.
    selection->put_Start(wrapper->StartPos());
    selection->put_End(wrapper->EndPos());
    SoundMgr::getInstance().setSound(wrapper->Sound());
    return true;
}

DragDropResultType DocumentWrapper::importFile(const IFileInfoPtr& soundFile)
{
    const auto store = fFactory->wordStore();
    if (!store->activeDocument()) {
        ErrorHandler::instance().warn(translate("No document selected. Can not accept dragged file.")
            + QStringLiteral("\r\n") + translate("Please open a document before starting to record."));
        return ddInvalidState;
    }
    // Only the check matters here; the selection itself is not used. Both state checks come before
    // the import, so a refused drop adds nothing to the playlist.
    if (!mainTextSelection(notMainTextWarning()))
        return ddInvalidState;
    if (!importDroppedFile(soundFile, store, wordWorkingSubFolder()))
        return ddFileNotSupported;
    // The store is given the selected item, so this relies on importDroppedFile leaving the
    // imported sound selected.
    store->save(getSelectedItem());
    return ddSuccess;
}

} // namespace tellora::addin
