#include "sounds/SoundTrack.h"

#include "common/FileInfo.h"
#include "common/Translation.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/FormatMgr.h"
#include "sounds/HeaderEditor.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundDuration.h"

namespace tellora {

SoundTrack::SoundTrack(
    const TGlob& id, const IFileInfoPtr& classification, const ISoundStorePtr& store, bool forRecording)
    : fId(id)
    , fClassification(classification)
    , fFormatMgr(FormatMgr::getInstance())
    , fHeaderLoaded(forRecording)
    , fStore(store)
{
    chooseHeaderEditor();
}

SoundTrack::~SoundTrack() = default;

std::shared_ptr<SoundTrack> SoundTrack::create(
    const TGlob& id, const IFileInfoPtr& classification, const ISoundStorePtr& store, bool forRecording)
{
    return std::shared_ptr<SoundTrack>(new SoundTrack(id, classification, store, forRecording));
}

ISoundTrackPtr SoundTrack::createFromFile(const IFileInfoPtr& aFile, const ISoundStorePtr& store)
{
    if (!isValidSoundFile(aFile))
        return nullptr;
    return create(TGlob {}, aFile, store, false);
}

bool SoundTrack::isValidSoundFile(const IFileInfoPtr& aFile)
{
    if (!aFile)
        return false;
    const QString ext = aFile->Extension();
    return ext == QLatin1String(".wma") || ext == QLatin1String(".mp3") || ext == QLatin1String(".wav");
}

bool SoundTrack::nilOrEmpty(const ISoundTrackPtr& sound)
{
    return !sound || !sound->getClassification();
}

QString SoundTrack::transcriptTextOnly(const QString& transcript)
{
    static const QString kMarkEnd = QStringLiteral("sec}");
    const auto isMarkChar = [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; };
    QString result;
    qsizetype copyStart = 0;
    qsizetype i = 0;
    const qsizetype n = transcript.size();
    while (i < n) {
        if (transcript[i] != u'{') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && isMarkChar(transcript[j]))
            ++j;
        if (QStringView(transcript).mid(j, kMarkEnd.size()) == kMarkEnd) {
            result += QStringView(transcript).mid(copyStart, i - copyStart);
            copyStart = j + kMarkEnd.size();
            i = copyStart;
        } else {
            // Scanning goes on at the character that broke the mark: it may be the "{" of the
            // next one, and it stays in the text either way.
            i = j;
        }
    }
    result += QStringView(transcript).mid(copyStart);
    return result;
}

bool SoundTrack::loadHeaderInfo()
{
    return fHeaderEditor->loadHeaderInfo(shared_from_this(), false);
}

void SoundTrack::saveHeaderInfo(bool dontUpdate)
{
    if (fStore)
        fStore->saveHeader(shared_from_this(), dontUpdate);
}

void SoundTrack::setClassification(const IFileInfoPtr& value)
{
    fClassification = value;
    chooseHeaderEditor();
}

void SoundTrack::chooseHeaderEditor()
{
    const QString ext = fClassification ? fClassification->Extension() : QString();
    if (ext == QLatin1String(".mp3"))
        fHeaderEditor = HeaderEditor::getEditor(tafMp3);
    else if (ext == QLatin1String(".wav"))
        fHeaderEditor = HeaderEditor::getEditor(tafWav);
    else
        fHeaderEditor = HeaderEditor::getEditor(tafWma);
}

void SoundTrack::reportLevelTransient(double value)
{
    if (value > fPeakLevel)
        fPeakLevel = value;
}

void SoundTrack::setFormatInfo(const SoundFormatInfo& value)
{
    fFormatInfo = value;
    fFormatInfoLoaded = true;
}

bool SoundTrack::equals(const ISoundTrackPtr& obj)
{
    if (!obj)
        return false;
    const TGlob otherId = obj->getId();
    const bool mineSet = !isEmptyGlob(fId);
    const bool otherSet = !isEmptyGlob(otherId);
    const IFileInfoPtr other = obj->getClassification();
    if (mineSet && otherSet) {
        if (!sameGlob(fId, otherId))
            return false;
        if (fClassification)
            return fClassification->equals(other);
        return !other;
    }
    if (!mineSet && !otherSet)
        return fClassification && fClassification->equals(other);
    return false;
}

ISoundTrackPtr SoundTrack::clone()
{
    const IFileInfoPtr file = fClassification ? FileInfo::create(fClassification->FullName()) : nullptr;
    auto copy = create(fId, file, fStore, false);
    copy->setAuthor(fAuthor);
    copy->setTitle(fTitle);
    copy->setTranscript(fTranscript);
    copy->setPrivate(fPrivate);
    copy->setSkinId(fSkinId);
    copy->setDuration(fDuration);
    if (fAttachment)
        copy->setAttachment(fAttachment->clone());
    return copy;
}

QString SoundTrack::getDurationAsString() const
{
    return formatDuration(fDuration);
}

void SoundTrack::deleteSound()
{
    if (!fStore)
        throw EInvalidPointer(translate("No SoundStore has been defined for this SoundTrack. "));
    fStore->deleteSound(shared_from_this());
}

} // namespace tellora
