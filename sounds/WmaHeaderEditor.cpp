#include "sounds/WmaHeaderEditor.h"

#include "common/ErrorHandler.h"
#include "common/Translation.h"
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
    if (!sound || !sound->getClassification())
        return false;
    if (!mustRead(sound, reload))
        return true;
    try {
        TCoVoiceRecorder* client = SoundMgr::getInstance().getRecorder();
        if (!client)
            return true;
        const IFileInfoPtr file = sound->getClassification();
        if (!file->Exists())
            return true;
        QString author, title, transcript;
        std::int64_t duration = 0;
        QUuid skinId;
        bool isPrivate = false;
        if (!client->readWmaTags(file, author, title, transcript, duration, skinId, isPrivate))
            return false;
        sound->setAuthor(author);
        sound->setTitle(title);
        sound->setTranscript(transcript);
        sound->setPrivate(isPrivate);
        sound->setSkinId(skinId);
        if (SoundTrack* impl = sound->getImplementation())
            impl->setHeaderLoaded(true);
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
