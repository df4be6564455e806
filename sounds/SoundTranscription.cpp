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

QString speechModelMissingText()
{
    return translate("Speech to text needs the speech model of the package pocketsphinx-en-us. "
                     "Please install it and try again.");
}

void transcribe(const ISoundTrackPtr& sound, TranscriptionProgressEvent listener)
{
    if (!isSpeechAvailable()) {
        ErrorHandler::instance().warn(speechModelMissingText());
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
    const QString extension = source->Extension().toLower();
    if (extension == QLatin1String(".wav")) {
        wav = source;
    } else if (extension == QLatin1String(".wma") || extension == QLatin1String(".mp3")) {
        WaitCursor hourglass;
        bool converted = false;
        wav = SoundMgr::getInstance().convertWmaOrMp3ToWav(source, nullptr, &converted);
        if (!converted)
            return; // the component's failure has been reported as a recorder error
    } else {
        ErrorHandler::instance().warn(translate("File format error. Can not convert this format. (748062)"));
        return;
    }

    WaitCursor hourglass;
    TTranscribeMgr::getInstance(QCoreApplication::instance())
        ->requestTranscribeFromWavFile(wav, std::move(listener));
}

} // namespace tellora
