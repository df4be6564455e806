/*
 * Moves WMA tags between a sound object and its file through the recorder client, which does the
 * actual reading and writing. Loading gathers the tags in local variables and copies them to the
 * sound only after a successful read. Loading answers false on an exception; saving does nothing
 * when there is no recorder.
 */
#include "sounds/WmaHeaderEditor.h"

#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/TCoVoiceRecorder.h"

namespace tellora {

WmaHeaderEditor::WmaHeaderEditor()
    : HeaderEditor(QStringLiteral(".wma"))
{
}

bool WmaHeaderEditor::loadHeaderInfo(const ISoundTrackPtr& sound, bool reload)
{
    try {
        bool answer = false;
        // A null client means there is nothing to read with or for, and clientForReading has put
        // the result to return in answer.
        TCoVoiceRecorder* client = clientForReading(sound, reload, answer);
        if (!client)
            return answer;
        QString author, title, transcript;
        std::int64_t duration = 0;
        QUuid skinId;
        bool isPrivate = false;
        // A failed read is posted by the client; the sound keeps what it had.
        if (!client->readWmaTags(
                sound->getClassification(), author, title, transcript, duration, skinId, isPrivate)) {
            // Only the unreadable flag changes here; the loaded flag and the tags are left alone.
            if (SoundTrack* impl = sound->getImplementation())
                impl->setHeaderUnreadable(true);
            return false;
        }
        sound->setAuthor(author);
        sound->setTitle(title);
        sound->setTranscript(transcript);
        sound->setPrivate(isPrivate);
        sound->setSkinId(skinId);
        if (SoundTrack* impl = sound->getImplementation()) {
            impl->setHeaderLoaded(true);
            // A successful reload clears the flag an earlier failed read left.
            impl->setHeaderUnreadable(false);
        }
        // Ten million units make one second, so 15,000,000 becomes 1.5.
        sound->setDuration(static_cast<double>(duration) / 10'000'000.0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WmaHeaderEditor::writeHeaderInfo(const ISoundTrackPtr& sound, const IFileInfoPtr& target)
{
    if (!sound || !sound->getClassification())
        return;
    TCoVoiceRecorder* client = SoundMgr::getInstance().getRecorder();
    if (!client)
        return;
    writeInto(sound, target, false, [&](const IFileInfoPtr& file) {
        client->writeWmaTags(file, sound->getAuthor(), sound->getTitle(), sound->getTranscript(),
            sound->getSkinId(), sound->isPrivate());
    });
}

} // namespace tellora
