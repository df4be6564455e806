#pragma once

#include "common/IFileInfo.h"
#include "shell/ShellExport.h"
#include "sounds/IPlaylist.h"

#include <QStringList>
#include <functional>

namespace tellora {

// What happens once per start of the main program: the voice-message folder with its welcome
// recording, the default sound-track factory and the first playlist from the command line.
class TELLORA_SHELL_EXPORT Startup {
public:
    // Creates "My Voice Messages" in the documents folder when it is missing. The suite's first
    // start (judged by its settings, kFirstStartDone) copies the welcome
    // recording of the interface language into it, when the folder was just made or is empty (a
    // program that does not record there, the photo viewer, may have made it first); a folder
    // holding files is left as it is, and a later start never brings the welcome back. A copy that
    // fails (name taken, no recording) is ignored.
    static void initializeVoiceDir();
    // The value under the settings' root that says the suite's first start is over.
    static constexpr const char* kFirstStartDone = "FirstStartDone";
    // The welcome recording for a short language code ("de", "fr", "es", others English):
    // resources/welcome/<name>.zav.mp3, .mp3, .zav.wma, then sounds/<name>.zav.wma, sounds/<name>
    // under the install folder; the first that exists, else the last.
    static IFileInfoPtr welcomeRecording(const QString& shortLanguage);
    // The process-wide default factory: sounds stored in folders, renamed after their titles.
    static void installDefaultFactory();
    // The playlist for the first command-line argument (arguments without the program): a
    // folder playlist of a sound file's folder with the file selected; null for a missing file
    // or any other kind (".zav" starts the photo viewer, ".swf" the movie viewer, others beep).
    static IPlaylistPtr getInitialPlaylist(const QStringList& arguments);
    // The folder playlist of the voice-message folder. Null when the folder cannot be made (a
    // read-only home): the user is told once per process which folder and why, and the window
    // opens without sounds rather than not at all.
    static IPlaylistPtr voiceFolderPlayList();
    // Waits while the file is shorter than 6000 bytes, at most 15 times 266 ms, under the
    // hourglass; the event loop keeps turning meanwhile.
    static void checkIsFileStreaming(const IFileInfoPtr& f);
    // The pause between two looks at a file still arriving (null: the event-turning wait);
    // tests count the calls instead.
    static void setSleeper(std::function<void(int milliseconds)> sleeper);
};

} // namespace tellora
