/*
 * Stores word-processor recordings as comments in the active document and rewrites those comments
 * when metadata change. A take's text range is remembered under the sound's identifier; save looks
 * it up, has CommentWrapper write the comment, then drops the range and notes the take's file.
 * takeSavedTakes later hands out the noted files whose comments the document still holds. The
 * identifier ties all of this together, so a sound needs one before its range is remembered.
 */
#include "addin/WordStore.h"

#include "addin/CommentWrapper.h"
#include "addin/GuidText.h"
#include "addin/KeptTake.h"
#include "addin/ProtectedDocument.h"
#include "addin/TAddInModule.h"
#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/MurmexException.h"
#include "common/TLogger.h"
#include "common/UserDialogs.h"

#include <QFileInfo>

namespace tellora::addin {

using platform::com::ComPtr;

WordStore::WordStore(ApplicationSource application)
    : fApplication(std::move(application))
{
}

IOfficeApplication* WordStore::application() const
{
    // A source given at construction decides alone, even when it returns null; the running module
    // is asked only when there is none.
    if (fApplication)
        return fApplication();
    TAddInModule* module = TAddInModule::currentAddInModule();
    return module ? module->hostApplication() : nullptr;
}

ComPtr<IWordDocument> WordStore::activeDocument() const
{
    ComPtr<IWordDocument> document;
    IOfficeApplication* app = application();
    LONG count = 0;
    if (!app || FAILED(app->get_DocumentCount(&count)) || count < 1)
        return nullptr;
    if (FAILED(app->get_ActiveDocument(document.put())))
        return nullptr;
    return document;
}

void WordStore::rememberStartRange(const ISoundTrackPtr& sound, int start, int end)
{
    if (sound)
        fStartRanges.insert(guidToText(sound->getId()), { start, end });
}

ComPtr<IWordRange> WordStore::rangeForComment(const ISoundTrackPtr& sound)
{
    ComPtr<IWordRange> range;
    const auto remembered = fStartRanges.constFind(guidToText(sound->getId()));
    if (remembered != fStartRanges.cend()) {
        if (const ComPtr<IWordDocument> document = activeDocument();
            document && SUCCEEDED(document->get_Content(range.put()))) {
            // The range begins as the whole content and is narrowed: with a text of 0 to 500 and a
            // remembered 12 to 20, it becomes 12 to 500, then 12 to 20.
            range->put_Start(remembered->first);
            range->put_End(remembered->second);
            return range;
        }
        // No falling back to the selection here: it may have moved to other text since the take
        // started.
        return nullptr;
    }
    IOfficeApplication* app = application();
    ComPtr<IWordSelection> selection;
    if (app && SUCCEEDED(app->get_Selection(selection.put())) && selection)
        selection->get_Range(range.put());
    return range;
}

void WordStore::save(const ISoundTrackPtr& sound)
{
    if (!sound)
        throw Exception(QStringLiteral("invalid Murmex temporary file: null"));
    try {
        const ComPtr<IWordDocument> document = activeDocument();
        if (!ProtectedDocument::takesComments(document.get()))
            throw Exception(ProtectedDocument::documentRefusedTakeText());
        const ComPtr<IWordRange> range = rangeForComment(sound);
        CommentWrapper().saveSound(document.get(), range.get(), sound, fLinkSound);
        // Dropped only once the comment is written; after a failure the range stays, so another
        // save of this sound aims at the same text.
        fStartRanges.remove(guidToText(sound->getId()));
        if (const IFileInfoPtr file = sound->getClassification())
            fStoredTakes.insert(guidToText(sound->getId()), file->FullName());
    } catch (const std::exception& error) {
        // The working folder is emptied when the program quits: the take must not stay there.
        const Exception kept = keptTakeError(sound, QString::fromUtf8(error.what()));
        // A warning (the document was never saved) stays a warning.
        if (const auto* leveled = dynamic_cast<const MurmexException*>(&error))
            throw MurmexException(kept.message(), leveled->Level());
        throw kept;
    }
}

void WordStore::saveHeader(const ISoundTrackPtr& sound, bool dontUpdate)
{
    // The file comes first, so its metadata are written even when no document is open or the
    // document refuses comments.
    SoundStore::saveHeader(sound, dontUpdate);
    if (dontUpdate)
        return;
    const ComPtr<IWordDocument> document = activeDocument();
    if (!document)
        return;
    if (!ProtectedDocument::takesComments(document.get())) {
        // The refusal is shown only when this document holds a comment that now stays unchanged;
        // otherwise there was nothing to rewrite.
        if (CommentWrapper::holdsSound(document.get(), sound->getId()))
            UserDialogs::instance()->showMessage(
                MessageKind::Error, ProtectedDocument::documentRefusedTitleText());
        return;
    }
    CommentWrapper::updateComment(document.get(), sound, nullptr, fLinkSound);
}

QStringList WordStore::takeSavedTakes()
{
    QStringList saved;
    const ComPtr<IWordDocument> document = activeDocument();
    // Erasing already yields the next entry, so only the other branch advances. Takes whose
    // comment is not found here stay noted for a later call, perhaps with another document active.
    for (auto take = fStoredTakes.begin(); document && take != fStoredTakes.end();) {
        if (CommentWrapper::holdsSound(document.get(), parseGuidText(take.key()))) {
            saved << take.value();
            take = fStoredTakes.erase(take);
        } else {
            ++take;
        }
    }
    return saved;
}

WordFactory::WordFactory(WordStore::ApplicationSource application)
    : SoundTrackFactory(std::make_shared<WordStore>(std::move(application)))
{
}

ISoundTrackPtr WordFactory::newRecording(const IFileInfoPtr& classification)
{
    return newSoundTrackForRecording(TGlob {}, classification, nullptr);
}

void WordFactory::initialize(ISoundTrackPtr& sound)
{
    SoundTrackFactory::initialize(sound);
    // An existing identifier is kept, since the sound's comment is found by it.
    if (sound && isEmptyGlob(sound->getId()))
        sound->setId(newGuid());
}

} // namespace tellora::addin
