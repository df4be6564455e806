#pragma once

#include "common/IFileInfo.h"
#include "common/TGlob.h"
#include "sounds/SoundFormatInfo.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <QUuid>
#include <memory>

class QObject;

namespace tellora {

class ISoundTrack;
class ISoundStore;
class IHeaderEditor;
class SoundAttachment;
class SoundTrack;
using ISoundTrackPtr = std::shared_ptr<ISoundTrack>;
using ISoundStorePtr = std::shared_ptr<ISoundStore>;
using IHeaderEditorPtr = std::shared_ptr<IHeaderEditor>;

// One recorded message as the rest of the program sees it: the stored file with its metadata,
// its identifier, its store, the header editor of its format, the attached photos and the PCM
// WAV working copy. Getters and setters only read and write what they name unless said here.
//
// A sound has no lock: the main thread and, while they run, the editing workers use it.
class TELLORA_SOUNDS_EXPORT ISoundTrack {
public:
    virtual ~ISoundTrack() = default;

    virtual SoundTrack* getImplementation() = 0;
    // The speaker.
    virtual QString getAuthor() const = 0;
    virtual void setAuthor(const QString& value) = 0;
    virtual QString getDescription() const = 0;
    virtual void setDescription(const QString& value) = 0;
    virtual QString getTitle() const = 0;
    virtual void setTitle(const QString& value) = 0;
    // A private sound is not played on its own when it is selected.
    virtual bool isPrivate() const = 0;
    virtual void setPrivate(bool value) = 0;
    // Seconds; -1.0 until known.
    virtual double getDuration() const = 0;
    virtual void setDuration(double value) = 0;
    // Shorter than 0.01 s, so also while the length is not known.
    virtual bool isEmpty() const = 0;
    // All zero: no identifier.
    virtual TGlob getId() const = 0;
    virtual void setId(const TGlob& value) = 0;
    // The stored sound file (.wma, .mp3 or .wav); may be null. Setting it chooses the header
    // editor by the file's extension.
    virtual IFileInfoPtr getClassification() = 0;
    virtual void setClassification(const IFileInfoPtr& value) = 0;
    // The PCM WAV working copy; null when the sound has none.
    virtual IFileInfoPtr getOriginal() = 0;
    virtual void setOriginal(const IFileInfoPtr& value) = 0;
    // An object of whoever made the sound; borrowed.
    virtual QObject* getHost() const = 0;
    virtual void setHost(QObject* value) = 0;
    // The transcript without its time marks ("{3.5sec}").
    virtual QString getTranscriptTextOnly() const = 0;
    virtual QString getTranscript() const = 0;
    virtual void setTranscript(const QString& value) = 0;
    // The highest input level reported while recording into the sound; never stored.
    virtual double getPeakLevelTransient() const = 0;
    virtual void reportLevelTransient(double value) = 0;
    virtual bool hasTranscript() const = 0;
    virtual IHeaderEditorPtr getHeaderEditor() const = 0;
    virtual void setHeaderEditor(const IHeaderEditorPtr& value) = 0;
    // The zero record until set; reading never loads it.
    virtual SoundFormatInfo getFormatInfo() const = 0;
    virtual void setFormatInfo(const SoundFormatInfo& value) = 0;
    // Owned by the sound; null when none. Setting frees the attachment held before.
    virtual SoundAttachment* getAttachment() const = 0;
    virtual void setAttachment(std::unique_ptr<SoundAttachment> value) = 0;
    // The null identifier: no skin.
    virtual QUuid getSkinId() const = 0;
    virtual void setSkinId(const QUuid& value) = 0;
    virtual bool hasSkin() const = 0;
    virtual ISoundStorePtr getStore() = 0;
    // The same message: same identifier and same file (see SoundTrack).
    virtual bool equals(const ISoundTrackPtr& obj) = 0;
    // A copy on a fresh handle of the same file that reads its header again.
    virtual ISoundTrackPtr clone() = 0;
    // "mm:ss", or "hh:mm:ss" from one hour on.
    virtual QString getDurationAsString() const = 0;
    // Deletes the sound through its store. Throws EInvalidPointer without a store.
    virtual void deleteSound() = 0;
};

} // namespace tellora
