#pragma once

#include "platform/office/om/OfficeInterfaces.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrackFactory.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace tellora::addin {

// The store behind every word-processor sound: a finished recording becomes an audio comment in
// the active document, and changed metadata rewrite that comment.
//
// The comment goes on the text the take started on, remembered when it started, not on whatever
// is selected when it ends. When the document takes no comment there, the recording is not lost:
// it is moved into the voice-message folder and the error names it there.
class WordStore : public SoundStore {
public:
    // Where the office program's application object is found; the running module's by default.
    using ApplicationSource = std::function<IOfficeApplication*()>;
    explicit WordStore(ApplicationSource application = {});

    // Writes the sound as a new comment (see above). Throws with the reason, and the place the
    // recording was kept, when no comment could be written.
    void save(const ISoundTrackPtr& sound) override;
    // The metadata into the sound's file; then, unless dontUpdate, the comment of the sound is
    // rewritten (nothing when it has none yet).
    void saveHeader(const ISoundTrackPtr& sound, bool dontUpdate) override;

    // Linked comments: the recording stays a file beside the document instead of inside it.
    void setLinkSound(bool value) { fLinkSound = value; }
    bool linkSound() const { return fLinkSound; }

    // The main-text range a take for sound starts on.
    void rememberStartRange(const ISoundTrackPtr& sound, int start, int end);

    // The files of the takes this store put into the active document whose comments the document
    // still holds (each file as its take was stored, by the sound's identifier); forgotten once
    // told, since the document was saved with them.
    QStringList takeSavedTakes();

    // The active document, none when the program has no document open or its object model fails.
    // The caller holds it: the object model may hand out a new object on each asking.
    platform::com::ComPtr<IWordDocument> activeDocument() const;
    IOfficeApplication* application() const;

private:
    platform::com::ComPtr<IWordRange> rangeForComment(const ISoundTrackPtr& sound);

    ApplicationSource fApplication;
    bool fLinkSound = false;
    QHash<QString, std::pair<int, int>> fStartRanges; // by the sound's identifier
    QHash<QString, QString> fStoredTakes; // the take's file, by the sound's identifier
};

// Word sounds over a WordStore; each new sound without identifier gets a fresh one, the key that
// ties a comment to its sound.
class WordFactory : public SoundTrackFactory {
public:
    explicit WordFactory(WordStore::ApplicationSource application = {});
    QString className() const override { return QStringLiteral("WordFactory"); }
    std::shared_ptr<WordStore> wordStore() const { return std::static_pointer_cast<WordStore>(Store); }
    // For the playlist: makes a sound for a recording and gives it its identifier.
    ISoundTrackPtr newRecording(const IFileInfoPtr& classification);

protected:
    void initialize(ISoundTrackPtr& sound) override;
};

} // namespace tellora::addin
