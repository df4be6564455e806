#pragma once

#include "common/TranscriptionProgressEvent.h"
#include "sounds/IFormatMgr.h"
#include "sounds/IPlaylist.h"
#include "sounds/SoundTrackList.h"
#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// The playlist base: the plain list with one selected item kept in step with the content,
// navigation, the user's actions on the selected sound and the two listener lists.
//
// Selection and events, in the order listeners see them:
// - setSelectedIndex clamps (empty list: -1; -1 on a filled list: 0; past the end: the last)
//   and fires the selection listeners when the index changed or was clamped, so selecting on an
//   empty list always fires;
// - an insertion selects the first sound when nothing was selected (selection listeners), else
//   shifts the selected index past the new entries without a selection event, then fires the
//   content listeners;
// - RemoveAt fires the content listeners, then the selection listeners when the selected entry
//   went; removing an entry before the selected one keeps the index, so the following sound is
//   selected without a selection event;
// - setItem on the selected index fires the selection listeners; move and sort fire nothing;
//   clear fires the content listeners only.
// A selection first loads the sound's header, so listeners see its title and speaker.
//
// Main thread only.
class TELLORA_SOUNDS_EXPORT AbstractPlaylist : public SoundTrackList, public virtual IPlaylist {
public:
    AbstractPlaylist();
    ~AbstractPlaylist() override;

    // --- the list hooks, kept in step with the selection
    void setItem(int index, const ISoundTrackPtr& item) override;
    void move(int fromPos, int toPos) override;
    void clear() override;
    void RemoveAt(int index) override;

    // --- IPlaylist
    QString getHelpPage() override;
    bool doCloseQuery() override { return true; }
    void play() override;
    // A new sound without file, recorded by the sound manager; append is ignored here.
    void doRecord(bool append) override;
    void deleteSelected() override;
    // Moves the selected sound's file to the trash and leaves the sound without file in the
    // list. A file that cannot go to the trash is reported and stays the sound's file.
    void deleteSoundFile() override;
    bool next() override;
    bool previous() override;
    bool first() override;
    bool last() override;
    bool sendViaEmail() override;
    void exportSelected() override;
    DragDropResultType importFile(const IFileInfoPtr& soundFile) override;
    void actionFailed(ActionType action) override;
    bool getNextEnabled() override;
    bool getPreviousEnabled() override;
    bool getDeleteEnabled() override { return fDeleteEnabled; }
    void setDeleteEnabled(bool value) override { fDeleteEnabled = value; }
    bool getRecordEnabled() override { return fRecordEnabled; }
    void setRecordEnabled(bool value) override { fRecordEnabled = value; }
    bool getTitleEditEnabled() override { return true; }
    int getSelectedIndex() override { return fSelectedIndex; }
    void setSelectedIndex(int value) override;
    ISoundTrackPtr getSelectedItem() override;
    // The class of the playlist object ("DirectoryPlayList").
    QString getClassName() override;
    QString getTrayFactoryClassName() override { return fTrayFactoryClassName; }
    ITitleRendererPtr getTitleRenderer() override;
    QString getModuleTitle() override;
    TPlayListMultiEventHandler& SelectedItemChangedHandler() override { return fSelectedItemChangedHandler; }
    TPlayListMultiEventHandler& ContentChangedHandler() override { return fContentChangedHandler; }
    void setOnDeleteHandler(TNotifyEvent value) override { fOnDelete = std::move(value); }

    // --- more of the playlist
    // The first entry that sound equals; -1 for null or none.
    int find(const ISoundTrackPtr& sound);
    // Appends and selects the sound without starting its playback; its index.
    int addAndSelect(const ISoundTrackPtr& sound);
    // Opens the webmail wizard on the sound (shrinking its photos first when it has some).
    // Always false: the wizard sends later, if at all.
    bool sendViaWebmail(const ISoundTrackPtr& sound);
    static IFormatMgrPtr getFormatMgr();

    // --- exports, for any sound or file. Failures are reported through ErrorHandler and
    // answer false; only a null file throws EInvalidPointer.
    static bool exportSound(const ISoundTrackPtr& sound);
    // A copy under the name the user chooses, with the source's extension as double extension.
    static bool exportFile(const IFileInfoPtr& file1);
    // An MP3 ".zav.mp3" copy: MP3 sources are copied, WMA and WAV ones converted.
    static bool exportToMp3(const IFileInfoPtr& file1);
    // A WAV copy of a WMA file; other files are refused before the dialog.
    static bool exportToWav(const IFileInfoPtr& file1);
    // The office add-in's drop: a copy of file in a new working file of the same name in
    // subFolder ("Tellora/Word/..."; a taken name gets a number), made a sound on store and, when
    // it is one (.wma, .mp3, .wav), appended and selected without playing it. True when a sound
    // was added; a file that is no sound is copied and changes nothing. Throws when the copy
    // cannot be made (the partial copy is removed).
    bool importDroppedFile(const IFileInfoPtr& file, const ISoundStorePtr& store, const QString& subFolder);
    // Puts the file's full path on the clipboard as text, with the desktop's notice sound;
    // nothing without a file.
    static void copyPathToClipboard(const IFileInfoPtr& file);
    // Speech-to-text of the sound; the listener receives the progress.
    static void transcribe(const ISoundTrackPtr& sound, TranscriptionProgressEvent listener);

    bool getAutoPlay() const { return fAutoPlay; }
    void setAutoPlay(bool value) { fAutoPlay = value; }
    bool getAllowNull() const { return fAllowNull; }
    void setAllowNull(bool value) { fAllowNull = value; }
    bool getLinearIterations() const { return fLinearIterations; }
    void setLinearIterations(bool value) { fLinearIterations = value; }

protected:
    // Sets a flag for a scope and puts its old value back, also when an exception passes.
    class ScopedFlag {
    public:
        ScopedFlag(bool& flag, bool value)
            : fFlag(flag)
            , fSaved(flag)
        {
            fFlag = value;
        }
        ~ScopedFlag() { fFlag = fSaved; }
        ScopedFlag(const ScopedFlag&) = delete;
        ScopedFlag& operator=(const ScopedFlag&) = delete;

    private:
        bool& fFlag;
        bool fSaved;
    };

    void onItemInserted(int index, const ISoundTrackPtr& item) override;
    virtual void fireSelectedItemChange();
    virtual void fireContentChange();

    TPlayListMultiEventHandler fSelectedItemChangedHandler;
    TPlayListMultiEventHandler fContentChangedHandler;
    TNotifyEvent fOnDelete;
    int fSelectedIndex = -1;
    bool fDeleteEnabled = true;
    bool fRecordEnabled = true;
    // While set, selection changes fire no selection listeners.
    bool fIgnoreItemChanges = false;
    // A newly selected sound starts playing.
    bool fAutoPlay = true;
    // setSelectedIndex stores any value unchecked.
    bool fAllowNull = false;
    // next and previous stop at the ends instead of wrapping.
    bool fLinearIterations = false;
    QString fTrayFactoryClassName;
};

} // namespace tellora
