/*
 * Holds what the editors for the different audio formats share: choosing the editor, moving tags
 * into a file and deciding whether a header needs reading at all. For saving, saveHeaderInfo
 * passes the sound to its store, and writeInto wraps a format's own write step so that a rename
 * and the tags succeed together or the copy is dropped. For reading, clientForReading applies
 * mustRead and nothingToRead before it asks for the recorder.
 */
#include "sounds/HeaderEditor.h"

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/File2.h"
#include "common/Translation.h"
#include "sounds/ISoundStore.h"
#include "sounds/Mp3HeaderEditor.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/WavHeaderEditor.h"
#include "sounds/WmaHeaderEditor.h"

#include <vector>

namespace tellora {

HeaderEditor::HeaderEditor(QString zavExtension)
    : fZavExtension(std::move(zavExtension))
{
}

IHeaderEditorPtr HeaderEditor::getEditor(TAudioFormat audioFormat)
{
    // In the order of TAudioFormat; ADPCM is a .wav file like PCM.
    static const std::vector<IHeaderEditorPtr> editors = [] {
        // One WAV editor fills both places 2 and 3; the editors are shared by all callers for the
        // life of the process.
        const IHeaderEditorPtr wav = std::make_shared<WavHeaderEditor>();
        return std::vector<IHeaderEditorPtr> { std::make_shared<WmaHeaderEditor>(),
            std::make_shared<Mp3HeaderEditor>(), wav, wav };
    }();
    if (editors.size() != 4)
        throw Exception(QStringLiteral("HeaderEditor does not match TAudioType enumeration"));
    // A negative value becomes a very large one in the cast, so the upper bound alone rejects it
    // too.
    const auto index = static_cast<std::size_t>(audioFormat);
    if (index >= editors.size())
        throw Exception(QStringLiteral("Invalid audio format: ") + QString::number(index));
    return editors[index];
}

void HeaderEditor::writeTagsInto(
    const ISoundTrackPtr& sound, const IFileInfoPtr& target, const IHeaderEditorPtr& editor)
{
    // The tags go through a temporary track bound to target, so the sound keeps its own file and
    // editor.
    const auto standIn = SoundTrack::create(sound->getId(), target, nullptr, true);
    if (editor)
        standIn->setHeaderEditor(editor);
    standIn->setAuthor(sound->getAuthor());
    standIn->setTitle(sound->getTitle());
    standIn->setTranscript(sound->getTranscript());
    standIn->setPrivate(sound->isPrivate());
    standIn->setSkinId(sound->getSkinId());
    standIn->getHeaderEditor()->writeHeaderInfo(standIn, nullptr);
}

void HeaderEditor::saveHeaderInfo(const ISoundTrackPtr& sound, bool dontUpdate)
{
    // A null sound and a sound without a store are both passed over silently.
    if (!sound)
        return;
    if (const ISoundStorePtr store = sound->getStore())
        store->saveHeader(sound, dontUpdate);
}

bool HeaderEditor::loadFormatInfo(const ISoundTrackPtr& sound)
{
    if (sound)
        sound->setFormatInfo(SoundFormatInfo { 1, 1, 22050, 16 });
    return true;
}

void HeaderEditor::writeInto(const ISoundTrackPtr& sound, const IFileInfoPtr& target, bool chooseEditor,
    const std::function<void(const IFileInfoPtr& file)>& write)
{
    // True only while the new copy exists without complete tags. A failed write in place leaves it
    // false, so the catch block does not delete the sound's only file.
    bool copied = false;
    try {
        const IFileInfoPtr current = sound->getClassification();
        if (!target || target->equals(current)) {
            write(current);
            return;
        }
        File2::copyAsRenamed(current->FullName(), target->FullName());
        copied = true;
        write(target);
        copied = false;
        // The old file goes only after the tags are in the copy; until then a failure still leaves
        // the sound its file.
        current->deleteFile();
        if (chooseEditor)
            sound->setClassification(target);
        else if (SoundTrack* impl = sound->getImplementation())
            impl->switchClassification(target);
    } catch (const std::exception& ex) {
        // A copy whose tags could not be written is not left beside the sound's file.
        if (copied)
            target->deleteFile();
        // Reported here and not thrown on, so callers do not learn of the failure through an
        // exception.
        ErrorHandler::instance().error(translate("Error saving header"), ex);
    }
}

bool HeaderEditor::mustRead(const ISoundTrackPtr& sound, bool reload)
{
    const SoundTrack* impl = sound->getImplementation();
    // A header found unreadable is not tried again unless reload asks for it; without an
    // implementation object there is no such record, so the header is read each time.
    return reload || !impl || (!impl->isHeaderLoaded() && !impl->isHeaderUnreadable());
}

TCoVoiceRecorder* HeaderEditor::clientForReading(const ISoundTrackPtr& sound, bool reload, bool& answer)
{
    // A null result with answer true means there is no reading to do or no recorder to do it;
    // answer is false when the sound or its file is missing.
    answer = true;
    if (!sound || !sound->getClassification()) {
        answer = false;
        return nullptr;
    }
    if (!mustRead(sound, reload))
        return nullptr;
    if (nothingToRead(sound))
        return nullptr;
    return SoundMgr::getInstance().getRecorder();
}

bool HeaderEditor::nothingToRead(const ISoundTrackPtr& sound)
{
    // The sound and its file must not be null, which clientForReading has checked by then.
    const IFileInfoPtr file = sound->getClassification();
    if (!file->Exists())
        return true;
    if (file->Length() != 0)
        return false;
    // An empty file has a known length of zero; for a missing file the duration is left as it was.
    sound->setDuration(0.0);
    return true;
}

} // namespace tellora
