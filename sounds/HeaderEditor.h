#pragma once

#include "sounds/IHeaderEditor.h"
#include "sounds/SoundsExport.h"

#include <functional>

namespace tellora {

class TCoVoiceRecorder;

// The base of the three header editors: the extension, handing a sound to its store, and the
// format info that WMA and MP3 sounds get.
class TELLORA_SOUNDS_EXPORT HeaderEditor : public IHeaderEditor {
public:
    // The shared editor of a format: tafWav and tafAdpcm give the same WAV editor. Built on the
    // first call and kept for the process. Throws Exception for a value outside the
    // enumeration.
    static IHeaderEditorPtr getEditor(TAudioFormat audioFormat);

    // Writes sound's title, speaker, transcript, privacy and skin into the file target, which
    // holds other audio than the sound's own file (a joined or converted copy): a stand-in sound
    // over target carries them there, through editor (null: the editor of target's extension).
    // The sound stays as it is; a failure is reported as "Error saving header".
    static void writeTagsInto(
        const ISoundTrackPtr& sound, const IFileInfoPtr& target, const IHeaderEditorPtr& editor = nullptr);

    void saveHeaderInfo(const ISoundTrackPtr& sound, bool dontUpdate) override;
    // PCM, 1 channel, 22050 Hz, 16 bits, whatever the file holds; true.
    bool loadFormatInfo(const ISoundTrackPtr& sound) override;
    QString getZavExtension() const override { return fZavExtension; }

protected:
    explicit HeaderEditor(QString zavExtension);

    // Writes the metadata through write(file). The file is the sound's own when target is null
    // or that same file; otherwise the sound's file is first copied to target (replacing what is
    // there), written there, the old file deleted and the sound moved to target (through
    // setClassification when chooseEditor, else keeping its editor). Any failure is reported as
    // "Error saving header"; the sound keeps its file unless it had already moved.
    static void writeInto(const ISoundTrackPtr& sound, const IFileInfoPtr& target, bool chooseEditor,
        const std::function<void(const IFileInfoPtr& file)>& write);
    // Whether the sound's metadata must be read: it has not been, or reload.
    static bool mustRead(const ISoundTrackPtr& sound, bool reload);
    // The start of a read through the recorder client. Null, with answer set, when there is
    // nothing to read: false for a null sound or one without a file; true when it was read
    // before and reload is false, without a recorder client, or when the file is missing or
    // empty (nothingToRead). Otherwise the client to read with.
    static TCoVoiceRecorder* clientForReading(const ISoundTrackPtr& sound, bool reload, bool& answer);
    // The sound's file is missing, or there and empty: the name a take reserved (one still
    // recording, one that was killed, one on a stick that keeps no reservation mark) or an empty
    // file of the user's. Either way it holds no sound: nothing is read and nothing is damaged. A
    // sound on an empty file gets a length of 0 and keeps its tags; its header stays unloaded, so
    // that it is read once a take has filled the file.
    static bool nothingToRead(const ISoundTrackPtr& sound);

private:
    QString fZavExtension;
};

} // namespace tellora
