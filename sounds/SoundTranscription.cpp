#include "sounds/SoundTranscription.h"

#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundUtils.h"
#include "transcription/TTranscribeMgr.h"

#include <QCoreApplication>

namespace tellora {

namespace {

bool exists(const IFileInfoPtr& file)
{
    return file && file->Exists();
}

// The file to hear: the working WAV copy when it is there, or rather its unprocessed companion
// when that is there too; else the stored file.
IFileInfoPtr sourceOf(const ISoundTrackPtr& sound)
{
    const ISoundStorePtr store = sound->getStore();
    const IFileInfoPtr original = store ? store->originalOf(sound) : sound->getOriginal();
    if (exists(original)) {
        const IFileInfoPtr unprocessed = getTranscriptionWavFile(original);
        return exists(unprocessed) ? unprocessed : original;
    }
    return sound->getClassification();
}

} // namespace

void transcribe(const ISoundTrackPtr& sound, TranscriptionProgressEvent listener)
{
    QString unavailable;
    {
        WaitCursor hourglass; // the first answer loads the model
        unavailable = speechUnavailableText();
    }
    if (!unavailable.isEmpty()) {
        ErrorHandler::instance().warn(unavailable);
        return;
    }
    // Shown as written.
    const QString empty = QStringLiteral("Soundtrack is empty. Can not start transcription.");
    if (!sound) {
        ErrorHandler::instance().error(empty);
        return;
    }
    const IFileInfoPtr source = sourceOf(sound);
    if (!source) {
        ErrorHandler::instance().error(empty);
        return;
    }

    IFileInfoPtr wav;
    IFileInfoPtr temporary; // a converted copy, ours to remove once it has been heard
    const QString extension = source->Extension().toLower();
    if (extension == QLatin1String(".wav")) {
        wav = source;
    } else if (extension == QLatin1String(".wma") || extension == QLatin1String(".mp3")) {
        WaitCursor hourglass;
        bool converted = false;
        wav = temporary = SoundMgr::getInstance().convertWmaOrMp3ToWav(source, nullptr, &converted);
        if (!converted) {
            // The component's failure has been reported as a recorder error.
            if (temporary)
                temporary->deleteFile();
            return;
        }
    } else {
        ErrorHandler::instance().warn(translate("File format error. Can not convert this format. (748062)"));
        return;
    }

    auto heard = std::make_shared<bool>(false);
    const bool removeWhenHeard = temporary && listener;
    if (removeWhenHeard) {
        listener = [listener = std::move(listener), temporary, heard](const QString& text, int endPos,
                       TranscriptionProgressStateType progress, bool& cancel) {
            if (progress == tpStart)
                *heard = true;
            listener(text, endPos, progress, cancel);
            if (progress == tpFinished)
                temporary->deleteFile();
        };
    }
    {
        WaitCursor hourglass;
        TTranscribeMgr::getInstance(QCoreApplication::instance())
            ->requestTranscribeFromWavFile(wav, std::move(listener));
    }
    // A refused request never starts, so its copy goes now. Without a listener nobody hears the
    // end, and the copy stays with the other working files.
    if (removeWhenHeard && !*heard)
        temporary->deleteFile();
}

} // namespace tellora
