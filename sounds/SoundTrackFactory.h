#pragma once

#include "common/IFileInfo.h"
#include "common/TGlob.h"
#include "sounds/ISoundStore.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QString>

class QObject;

namespace tellora {

// Makes new sound tracks on a store, for a file that exists or for a recording about to be
// made. One default factory serves the sound manager; shared factories by class name serve the
// folder playlist, the editing steps and the photo workers. The class owns both; they live
// until freeFactories at the end of the process.
class TELLORA_SOUNDS_EXPORT SoundTrackFactory {
public:
    // Over store, or over a new plain SoundStore when store is null.
    explicit SoundTrackFactory(ISoundStorePtr aStore = nullptr);
    virtual ~SoundTrackFactory();
    SoundTrackFactory(const SoundTrackFactory&) = delete;
    SoundTrackFactory& operator=(const SoundTrackFactory&) = delete;

    // The name byName knows the factory by.
    virtual QString className() const { return QStringLiteral("SoundTrackFactory"); }

    // A new sound on classification that counts as header-loaded: nothing to read yet.
    ISoundTrackPtr newSoundTrackForRecording(
        const TGlob& id, const IFileInfoPtr& classification, QObject* host);
    // A new sound on classification whose header is read when asked for.
    ISoundTrackPtr newSoundTrack(const TGlob& id, const IFileInfoPtr& classification, QObject* host);
    ISoundStorePtr getStore() const { return Store; }

    // The default factory; a new DirectorySoundTrackFactory when none was set.
    static SoundTrackFactory* getDefaultFactory();
    // Sets the default once: a second time, also after getDefaultFactory made one, it throws a
    // warning-level MurmexException and the first one stays. Takes value over.
    static void setDefaultFactory(std::unique_ptr<SoundTrackFactory> value);
    // The shared factory "SoundTrackFactory", "DirectorySoundTrackFactory" or
    // "FixedFileSoundTrackFactory": one that exists is found ignoring case, a new one is made by
    // the exact name. Throws Exception for any other name.
    static SoundTrackFactory* byName(const QString& classname);
    // The end of the process: the default factory first, then the shared ones.
    static void freeFactories();

protected:
    // May replace the new sound.
    virtual void initialize(ISoundTrackPtr& sound);

    ISoundStorePtr Store;

private:
    ISoundTrackPtr newSound(
        const TGlob& id, const IFileInfoPtr& classification, QObject* host, bool forRecording);
};

// Over a folder store that renames files after their titles.
class TELLORA_SOUNDS_EXPORT DirectorySoundTrackFactory : public SoundTrackFactory {
public:
    DirectorySoundTrackFactory();
    QString className() const override { return QStringLiteral("DirectorySoundTrackFactory"); }
};

// Over a folder store that keeps file names.
class TELLORA_SOUNDS_EXPORT FixedFileSoundTrackFactory : public SoundTrackFactory {
public:
    FixedFileSoundTrackFactory();
    QString className() const override { return QStringLiteral("FixedFileSoundTrackFactory"); }
};

} // namespace tellora
