/*
 * Moves the tags of MP3 sounds between the sound object and its file, with the recorder client
 * doing the file access. Reading gathers everything in locals first and changes the sound only
 * after the client reports success. Writing hands the sound's current values to the client inside
 * the callback that writeInto runs.
 */
#include "sounds/Mp3HeaderEditor.h"

#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/TCoVoiceRecorder.h"

namespace tellora {

Mp3HeaderEditor::Mp3HeaderEditor()
    : HeaderEditor(QStringLiteral(".mp3"))
{
}

bool Mp3HeaderEditor::loadHeaderInfo(const ISoundTrackPtr& sound, bool reload)
{
    try {
        bool answer = false;
        TCoVoiceRecorder* client = clientForReading(sound, reload, answer);
        // Without a client, clientForReading has already put the result to return into answer.
        if (!client)
            return answer;
        QString author, title, transcript;
        QUuid skinId;
        double duration = 0.0;
        // A failed read is posted by the client; the sound keeps what it had.
        if (!client->readMp3Tags(sound->getClassification(), author, title, transcript, skinId, duration)) {
            if (SoundTrack* impl = sound->getImplementation())
                impl->setHeaderUnreadable(true);
            return false;
        }
        sound->setAuthor(author);
        sound->setTitle(title);
        sound->setTranscript(transcript);
        sound->setSkinId(skinId);
        if (SoundTrack* impl = sound->getImplementation()) {
            // A good read also clears the unreadable mark that an earlier failed one may have
            // left.
            impl->setHeaderLoaded(true);
            impl->setHeaderUnreadable(false);
        }
        sound->setDuration(duration);
        // These values are fixed; readMp3Tags returns a duration but no format.
        sound->setFormatInfo(SoundFormatInfo { 85, 1, 22050, 16 });
        return true;
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(translate("Error reading header"), ex);
        return false;
    }
}

void Mp3HeaderEditor::writeHeaderInfo(const ISoundTrackPtr& sound, const IFileInfoPtr& target)
{
    if (!sound || !sound->getClassification())
        return;
    TCoVoiceRecorder* client = SoundMgr::getInstance().getRecorder();
    if (!client)
        return;
    // The callback holds client and sound by reference, so it must run before this method returns.
    // It writes to the file it is given, not to target by name.
    writeInto(sound, target, false, [&](const IFileInfoPtr& file) {
        client->writeMp3Tags(
            file, sound->getAuthor(), sound->getTitle(), sound->getTranscript(), sound->getSkinId());
    });
}

} // namespace tellora
