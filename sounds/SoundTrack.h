#pragma once

#include "sounds/IFormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundsExport.h"

#include <memory>

namespace tellora {

// The one sound track class behind ISoundTrack. Sounds are made by the track factories, by
// createFromFile and by clone, and always live in a shared_ptr (delete and the header calls
// hand the sound itself to its store).
class TELLORA_SOUNDS_EXPORT SoundTrack : public ISoundTrack, public std::enable_shared_from_this<SoundTrack> {
public:
    // forRecording: the sound counts as header-loaded, since its file is yet to be recorded.
    static std::shared_ptr<SoundTrack> create(
        const TGlob& id, const IFileInfoPtr& classification, const ISoundStorePtr& store, bool forRecording);
    ~SoundTrack() override;

    // A new sound on aFile when isValidSoundFile accepts it, else null.
    static ISoundTrackPtr createFromFile(const IFileInfoPtr& aFile, const ISoundStorePtr& store);
    // The extension is exactly ".wma", ".mp3" or ".wav": case counts, so a.WAV is refused.
    static bool isValidSoundFile(const IFileInfoPtr& aFile);
    // Null, or without a stored file.
    static bool nilOrEmpty(const ISoundTrackPtr& sound);
    // The transcript without its time marks: '{', digits and dots, then "sec}".
    static QString transcriptTextOnly(const QString& transcript);

    // The editor's loadHeaderInfo with reload false; its answer.
    virtual bool loadHeaderInfo();
    // The store's saveHeader.
    virtual void saveHeaderInfo(bool dontUpdate);

    bool isHeaderLoaded() const { return fHeaderLoaded; }
    void setHeaderLoaded(bool value) { fHeaderLoaded = value; }
    // The file's tags could not be read (a damaged file, reported then): reads without reload
    // leave it at that instead of reading and reporting again. The header stays unloaded, so no
    // save writes over tags that were never read.
    bool isHeaderUnreadable() const { return fHeaderUnreadable; }
    void setHeaderUnreadable(bool value) { fHeaderUnreadable = value; }
    bool isFormatInfoLoaded() const { return fFormatInfoLoaded; }
    // Moves the sound to another file without choosing the header editor again (a header editor
    // that has just written the file under the new name).
    void switchClassification(const IFileInfoPtr& value) { fClassification = value; }
    IFormatMgrPtr getFormatMgr() const { return fFormatMgr; }

    // --- ISoundTrack
    SoundTrack* getImplementation() override { return this; }
    QString getAuthor() const override { return fAuthor; }
    void setAuthor(const QString& value) override { fAuthor = value; }
    QString getDescription() const override { return fDescription; }
    void setDescription(const QString& value) override { fDescription = value; }
    QString getTitle() const override { return fTitle; }
    void setTitle(const QString& value) override { fTitle = value; }
    bool isPrivate() const override { return fPrivate; }
    void setPrivate(bool value) override { fPrivate = value; }
    double getDuration() const override { return fDuration; }
    void setDuration(double value) override { fDuration = value; }
    bool isEmpty() const override { return fDuration < 0.01; }
    TGlob getId() const override { return fId; }
    void setId(const TGlob& value) override { fId = value; }
    IFileInfoPtr getClassification() override { return fClassification; }
    void setClassification(const IFileInfoPtr& value) override;
    IFileInfoPtr getOriginal() override { return fOriginal; }
    void setOriginal(const IFileInfoPtr& value) override { fOriginal = value; }
    QObject* getHost() const override { return fHost; }
    void setHost(QObject* value) override { fHost = value; }
    QString getTranscriptTextOnly() const override { return transcriptTextOnly(fTranscript); }
    QString getTranscript() const override { return fTranscript; }
    void setTranscript(const QString& value) override { fTranscript = value; }
    double getPeakLevelTransient() const override { return fPeakLevel; }
    void reportLevelTransient(double value) override;
    bool hasTranscript() const override { return !fTranscript.isEmpty(); }
    IHeaderEditorPtr getHeaderEditor() const override { return fHeaderEditor; }
    void setHeaderEditor(const IHeaderEditorPtr& value) override { fHeaderEditor = value; }
    SoundFormatInfo getFormatInfo() const override { return fFormatInfo; }
    void setFormatInfo(const SoundFormatInfo& value) override;
    SoundAttachment* getAttachment() const override { return fAttachment.get(); }
    void setAttachment(std::unique_ptr<SoundAttachment> value) override { fAttachment = std::move(value); }
    QUuid getSkinId() const override { return fSkinId; }
    void setSkinId(const QUuid& value) override { fSkinId = value; }
    bool hasSkin() const override { return !fSkinId.isNull(); }
    ISoundStorePtr getStore() override { return fStore; }
    // Both identifiers set and equal: the same file, or both without one. Both unset: this
    // sound has a file and obj has the same one (case counts, as in Linux names). Else false.
    bool equals(const ISoundTrackPtr& obj) override;
    // Same identifier and store; speaker, title, transcript, privacy, skin, duration and a clone
    // of the attachment. Description, working WAV, host, format info and peak are not copied.
    ISoundTrackPtr clone() override;
    QString getDurationAsString() const override;
    void deleteSound() override;

protected:
    SoundTrack(
        const TGlob& id, const IFileInfoPtr& classification, const ISoundStorePtr& store, bool forRecording);

private:
    // The MP3 editor for ".mp3", the WAV editor for ".wav", the WMA editor for anything else.
    void chooseHeaderEditor();

    TGlob fId;
    IFileInfoPtr fClassification;
    std::unique_ptr<SoundAttachment> fAttachment;
    IFormatMgrPtr fFormatMgr;
    bool fHeaderLoaded = false;
    bool fHeaderUnreadable = false;
    double fPeakLevel = 0.0;
    QObject* fHost = nullptr;
    QString fAuthor;
    QString fTranscript;
    bool fPrivate = false;
    QString fDescription;
    QString fTitle;
    double fDuration = -1.0;
    SoundFormatInfo fFormatInfo;
    bool fFormatInfoLoaded = false;
    ISoundStorePtr fStore;
    IFileInfoPtr fOriginal;
    IHeaderEditorPtr fHeaderEditor;
    QUuid fSkinId;
};

} // namespace tellora
