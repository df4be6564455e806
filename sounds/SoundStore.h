#pragma once

#include "common/IDirectoryInfo.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundsExport.h"

#include <memory>

namespace tellora {

// How long SoundStore::isWritable waits for a file another process holds: tries, this far apart.
struct HeldFileWait {
    int tries = 51;
    int intervalMs = 100;
};

// The base store: sounds kept as plain files. Deleting moves the file into the trash; saving
// the metadata writes it into the file itself. The add-in's document stores derive from it.
class TELLORA_SOUNDS_EXPORT SoundStore : public ISoundStore, public std::enable_shared_from_this<SoundStore> {
public:
    SoundStore() = default;
    ~SoundStore() override = default;

    // The sound's file; null for a null sound or one without.
    virtual IFileInfoPtr classificationOf(const ISoundTrackPtr& sound);
    // A file in dir named after the sound's title: its first 30 characters, the characters that
    // cannot stand in a file name blanked, trimmed; "Message" (translated) when nothing is left;
    // with the extension of the sound's header editor.
    virtual IFileInfoPtr fileNameFor(const ISoundTrackPtr& sound, const IDirectoryInfoPtr& dir);

    // --- ISoundStore
    // Moves the file into the trash when it exists. Throws EInOutError when the trash refuses
    // it; the file then stays where it was.
    void deleteSound(const ISoundTrackPtr& sound) override;
    bool exists(const ISoundTrackPtr& sound) override;
    IFileInfoPtr getURL(const ISoundTrackPtr& sound) override { return classificationOf(sound); }
    void close(const ISoundTrackPtr&) override { }
    void save(const ISoundTrackPtr&) override { }
    // Writes the metadata into the file (or the headerTarget) once it can be written (see
    // isWritable and setHeldFileWait), then calls the listener. A file that stays locked, or is missing,
    // gives a warning "Error saving header"; write failures the error of the same name.
    void saveHeader(const ISoundTrackPtr& sound, bool dontUpdate) override;
    // Copies the sound's existing file to a new file that does not exist yet, moves the sound
    // there and deletes the old file; false, with nothing changed, in every other case.
    bool changeClassification(const ISoundTrackPtr& sound, const IFileInfoPtr& newClassification) override;
    // The sound's own name; the folder store's headerTarget names it after the title.
    QString storedNameFor(const ISoundTrackPtr& sound) override;
    IFileInfoPtr originalOf(const ISoundTrackPtr& sound) override;
    void setAfterHeaderSavedListener(TSoundEvent value) override
    {
        fAfterHeaderSavedListener = std::move(value);
    }

    // Whether the sound's file can be written: no process holds it open. When the sound
    // manager's current sound is this file, its player is asked to let go of it first; then up
    // to wait.tries tries, wait.intervalMs apart, while the main thread's pending events (but no
    // user input) run. Without a live manager a held file counts as locked at once.
    static bool isWritable(const ISoundTrackPtr& sound, HeldFileWait wait = {});
    // The wait saveHeader gives a held file; 51 tries, 100 ms apart, unless set.
    void setHeldFileWait(HeldFileWait wait) { fHeldFileWait = wait; }

protected:
    // The file saveHeader writes the metadata into: null for the sound's own file. The folder
    // store names the file after the title.
    virtual IFileInfoPtr headerTarget(const ISoundTrackPtr& sound);
    // The warning for a file that could not be written; the folder store adds a hint.
    virtual QString lockedWarning() const;
    void reportUnwritable(const ISoundTrackPtr& sound) const;
    void afterHeaderSaved(const ISoundTrackPtr& sound);

    TSoundEvent fAfterHeaderSavedListener;
    HeldFileWait fHeldFileWait;
};

} // namespace tellora
