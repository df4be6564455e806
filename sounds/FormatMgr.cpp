/*
 * Maps between audio formats and file extensions and converts sound files through the recorder
 * component. convertTake, convertWav and asPcm take fConversionLock and then use runAsync,
 * directly or by way of convertLocked, for the conversions that the component finishes on its own.
 * A take's conversion may be left running in fPending, and whoever needs the component next waits
 * for it first. The private helpers expect the lock to be held by their caller.
 */
#include "sounds/FormatMgr.h"

#include "common/SharedCodeVariant.h"

#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/File2.h"
#include "common/SystemInfo.h"
#include "common/UserDialogs.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgr.h"
#include "sounds/TCoVoiceRecorder.h"

namespace tellora {

namespace {

QString unknownFormat(TAudioFormat format)
{
    return QStringLiteral("Unknown audio format: ") + QString::number(static_cast<int>(format));
}

} // namespace

IFormatMgrPtr FormatMgr::getInstance()
{
    static const IFormatMgrPtr instance = std::make_shared<FormatMgr>();
    return instance;
}

TAudioFormat FormatMgr::getDestinationFormat(const QString& context)
{
    SoundMgr& manager = SoundMgr::getInstance();
    if (context == QLatin1String("mso_word") || context == QLatin1String("mso_excel"))
        return tafWma;
    manager.getRecordingOptions();
    return AppProps::getPreferredAudioFormat(context);
}

void FormatMgr::initializeFormatInfo(const ISoundTrackPtr& sound, TAudioFormat audioFormat)
{
    // The first three formats share one description and ADPCM alone differs; a value outside the
    // enumeration falls through to the exception.
    switch (audioFormat) {
    case tafWma:
    case tafMp3:
    case tafWav:
        sound->setFormatInfo(SoundFormatInfo { 1, 1, 22050, 16 });
        return;
    case tafAdpcm:
        sound->setFormatInfo(SoundFormatInfo { 2, 1, 22050, 4 });
        return;
    }
    throw Exception(QStringLiteral("Invalid audio format: ") + QString::number(static_cast<int>(audioFormat))
        + QStringLiteral(" (FormatMgr.initializeAudioFormat) "));
}

TAudioFormat FormatMgr::extensionToAudioFormat(const IFileInfoPtr& f)
{
    // A null file yields an empty extension, which matches nothing and ends in the exception
    // below.
    const QString ext = (f ? f->Extension() : QString()).left(4);
    if (ext.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0)
        return tafWav;
    if (ext.compare(QLatin1String(".wma"), Qt::CaseInsensitive) == 0)
        return tafWma;
    if (ext.compare(QLatin1String(".mp3"), Qt::CaseInsensitive) == 0)
        return tafMp3;
    throw Exception(QStringLiteral("Audio format not supported: ") + ext);
}

QString FormatMgr::audioFormatToExtension(TAudioFormat format)
{
    switch (format) {
    case tafWma:
        return QStringLiteral(".wma");
    // Both WAV formats give ".wav", so the way back through extensionToAudioFormat turns tafAdpcm
    // into tafWav.
    case tafWav:
    case tafAdpcm:
        return QStringLiteral(".wav");
    case tafMp3:
        return QStringLiteral(".mp3");
    }
    // A value outside the formats: the office add-in writes WMA, the main program MP3.
    return isAddInVariant() ? QStringLiteral(".wma") : QStringLiteral(".mp3");
}

QString FormatMgr::audioFormatToZavExtension(TAudioFormat format)
{
    return audioFormatToExtension(format);
}

void FormatMgr::writeDestinationFile(const ISoundTrackPtr& sound, const IFileInfoPtr& target)
{
    convertTake(sound, sound->getOriginal(), target);
}

void FormatMgr::convertTake(
    const ISoundTrackPtr& sound, const IFileInfoPtr& audio, const IFileInfoPtr& target)
{
    // The format follows the sound's own file, not target: a sound filed as .mp3 is encoded as MP3
    // whatever extension target has.
    TAudioFormat format = extensionToAudioFormat(sound->getClassification());
    if (format == tafWav)
        format = tafAdpcm; // a .wav destination is always kept as ADPCM
    // Without recorded audio there is nothing to convert, and the sound's file is left alone.
    if (!audio || !audio->Exists())
        return;
    std::lock_guard lock(fConversionLock);
    // With wait false this can return before the file is complete, and the result is dropped here.
    // waitForPendingConversion tells how a conversion left running ended.
    convertLocked(audio, target ? target : sound->getClassification(), format, false);
}

bool FormatMgr::convertWav(const IFileInfoPtr& src, const IFileInfoPtr& target, TAudioFormat targetFormat)
{
    std::lock_guard lock(fConversionLock);
    return convertLocked(src, target, targetFormat, true);
}

bool FormatMgr::waitForPendingConversion()
{
    std::lock_guard lock(fConversionLock);
    return waitForPendingLocked();
}

bool FormatMgr::waitForPendingLocked()
{
    if (!fPending)
        return true;
    const bool done = fPending->wait();
    // Cleared whether it went well or not, so a failure is returned once and the next call reports
    // true.
    fPending.reset();
    return done;
}

template <class Start>
bool FormatMgr::runAsync(
    TCoVoiceRecorder& client, const IFileInfoPtr& src, const IFileInfoPtr& target, bool wait, Start start)
{
    // Created before start runs, because a conversion may already end inside that call.
    ConversionWait conversion(client, src, target);
    if (!start(client))
        return false;
    if (wait)
        return conversion.wait();
    // A copy outlives this call; the local object goes away on return. Callers have waited for the
    // previous conversion, so none is overwritten here.
    fPending.emplace(conversion);
    return true;
}

bool FormatMgr::convertLocked(
    const IFileInfoPtr& src, const IFileInfoPtr& target, TAudioFormat format, bool wait)
{
    // PCM needs a plain copy, so neither the recorder nor a pending conversion matters. When
    // source and target are the same file it already is the result.
    if (format == tafWav) {
        if (!src->equals(target))
            File2::copy(src->FullName(), target->FullName(), false);
        return true;
    }
    // Rejecting other values here means that the default branch of the switch below is reached for
    // MP3 alone.
    if (format != tafWma && format != tafMp3 && format != tafAdpcm)
        throw Exception(unknownFormat(format));

    SoundMgr& manager = SoundMgr::getInstance();
    TCoVoiceRecorder* client = manager.getRecorder();
    if (!client)
        return false;
    // The component takes one conversion at a time.
    waitForPendingLocked();
    switch (format) {
    case tafWma:
        return runAsync(
            *client, src, target, wait, [&](TCoVoiceRecorder& c) { return c.wav2wma(src, target); });
    case tafAdpcm:
        return runAsync(
            *client, src, target, wait, [&](TCoVoiceRecorder& c) { return c.convert2adpcm(src, target); });
    // Since the call returns when encoding is over, wait has no effect and nothing becomes
    // pending.
    default:
        // The component encodes MP3 inside the call; without an encoder it reports its own error.
        manager.ensureLamePathIsSet();
        return client->wav2mp3(src, target);
    }
}

IFileInfoPtr FormatMgr::asPcm(const ISoundTrackPtr& sound)
{
    if (!sound)
        return nullptr;
    const IHeaderEditorPtr editor = sound->getHeaderEditor();
    const TAudioFormat format = editor->getAudioFormat(sound);
    const IFileInfoPtr classification = sound->getClassification();
    // The sound's own file is returned as it is, without a check that it exists.
    if (format == tafWav)
        return classification;
    // The original recording saves decoding the stored file, so it is preferred whenever it is
    // still on disk.
    if (const IFileInfoPtr original = sound->getOriginal(); original && original->Exists())
        return original;
    if (!classification || !classification->Exists())
        return nullptr;
    // Checked before the temporary file is requested, so an unknown format does not leave one
    // behind. It also means that the else branch below deals with WMA or MP3.
    if (format != tafWma && format != tafMp3 && format != tafAdpcm)
        throw Exception(unknownFormat(format));

    const IFileInfoPtr pcm = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\Wav"), QStringLiteral("wavconv"), QStringLiteral(".wav"));
    // Stays false when there is no recorder, which then counts as a failed conversion.
    bool done = false;
    {
        std::lock_guard lock(fConversionLock);
        waitForPendingLocked();
        SoundMgr& manager = SoundMgr::getInstance();
        if (format == tafAdpcm) {
            if (TCoVoiceRecorder* client = manager.getRecorder()) {
                WaitCursor hourglass;
                done = runAsync(*client, classification, pcm, true,
                    [&](TCoVoiceRecorder& c) { return c.convert2pcm(classification, pcm); });
            }
        } else {
            // Decoding runs inside the component's call.
            manager.convertWmaOrMp3ToWav(classification, pcm, &done);
        }
    }
    // A partly written file is removed instead of being handed out. On success the temporary file
    // is left to the caller, who may equally have been given the sound's own file above and so
    // must not delete the result blindly.
    if (!done) {
        pcm->deleteFile();
        return nullptr;
    }
    return pcm;
}

} // namespace tellora
