/*
 * Carries metadata between a sound object and its WAV file, with WavEditor doing the file work.
 * Loading copies the parsed header into the sound and then marks it loaded; saving collects the
 * sound's tags and hands them to updateBextHeader inside the callback given to writeInto.
 * Exceptions during loading end here as a beep and false.
 */
#include "sounds/WavHeaderEditor.h"

#include "common/UserDialogs.h"
#include "sounds/SoundTrack.h"
#include "sounds/WavEditor.h"

namespace tellora {

namespace {
constexpr std::int32_t kAdpcmFormatTag = 2;
}

WavHeaderEditor::WavHeaderEditor()
    : HeaderEditor(QStringLiteral(".wav"))
{
}

bool WavHeaderEditor::loadHeaderInfo(const ISoundTrackPtr& sound, bool reload)
{
    if (!sound || !sound->getClassification())
        return false;
    // With no read due, the values the sound already has stand, and that counts as success.
    if (!mustRead(sound, reload))
        return true;
    try {
        const IFileInfoPtr file = sound->getClassification();
        if (nothingToRead(sound))
            return true;
        WavEditor editor(file);
        editor.readHeader();
        const HeaderTags& tags = editor.Tags();
        sound->setFormatInfo(editor.FormatInfo());
        sound->setAuthor(tags.Speaker);
        sound->setTitle(tags.Title);
        sound->setTranscript(QString());
        sound->setPrivate(tags.Privat);
        sound->setSkinId(tags.SkinId);
        // The editor counts ten million units to the second, so 25,000,000 becomes 2.5 seconds.
        sound->setDuration(static_cast<double>(editor.Duration()) / 10'000'000.0);
        // Set only after the fields are filled, so an exception on the way does not mark the
        // header as loaded.
        if (SoundTrack* impl = sound->getImplementation())
            impl->setHeaderLoaded(true);
        return true;
    } catch (const std::exception&) {
        UserDialogs::beepOnMainThread();
        return false;
    }
}

bool WavHeaderEditor::loadFormatInfo(const ISoundTrackPtr& sound)
{
    return loadHeaderInfo(sound, false);
}

void WavHeaderEditor::writeHeaderInfo(const ISoundTrackPtr& sound, const IFileInfoPtr& target)
{
    if (!sound || !sound->getClassification())
        return;
    writeInto(sound, target, true, [&](const IFileInfoPtr& file) {
        HeaderTags tags;
        tags.Title = sound->getTitle();
        tags.Speaker = sound->getAuthor();
        tags.Privat = sound->isPrivate();
        tags.SkinId = sound->getSkinId();
        WavEditor(file).updateBextHeader(tags);
    });
}

TAudioFormat WavHeaderEditor::getAudioFormat(const ISoundTrackPtr& sound)
{
    // A null sound is answered with tafWav, without touching its format info.
    return sound && sound->getFormatInfo().FormatTag == kAdpcmFormatTag ? tafAdpcm : tafWav;
}

} // namespace tellora
