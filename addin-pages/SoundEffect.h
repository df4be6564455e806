#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tellora {

// One background sound for a recording in the "Sound effects" mode.
struct SoundEffectSettings {
    QString filename;
    // Where the catalogue window downloads the file from when it is missing.
    QString url;
    // Percent, 0 to 100.
    int level = 100;
    bool loop = false;
    // Kept for the catalogue window.
    int Index = 0;
};

// Whatever takes a chosen background sound while a recording is being prepared: the recording
// page and its sound panel.
class WebLoader;
class TDownLoadURLEx;

class TELLORA_ADDIN_PAGES_EXPORT ISoundEffectTarget {
public:
    // Null drops the background sound.
    virtual void setSoundEffect(const IFileInfoPtr& aFile) = 0;
    virtual void setSoundEffectEx(const SoundEffectSettings& effect) = 0;

protected:
    ~ISoundEffectTarget() = default;
};

// The user's library of background sounds, the folder "Tellora/Sounds" under the application-data
// folder, and the process-wide settings that carry a sound chosen while no recording is being
// prepared over to the next recording. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT SoundEffect {
public:
    explicit SoundEffect(IFileInfoPtr aFile);
    const IFileInfoPtr& File() const { return fFile; }

    // The library folder, created with its parents when missing.
    static IDirectoryInfoPtr getEffectsDir();
    // The library's sounds (".wma", ".mp3", ".wav" in any case of letters, hidden files included),
    // in the folder's order; empty while the folder does not exist, which is not made here.
    static QStringList effectFileNames();
    // Whether name ends in one of the library's extensions, ignoring case.
    static bool isEffectFileName(const QString& name);
    // Whether the file lies directly in the library folder (after resolving links and "..").
    static bool isLibraryFile(const IFileInfoPtr& aFile);

    // Asks for a sound file and copies it into the library, asking before it replaces a library
    // file of that name. None when the user cancels or the copy fails; a failed copy is reported
    // and leaves a library file of that name as it was.
    static IFileInfoPtr importLocalSound();
    // Asks for a sound file; an existing one becomes the background sound of the recording being
    // prepared in the current recorder window, or else the next-effect setting.
    static bool selectSoundFileFromFilesystem();

    static void setNextEffectSettingsFromFile(const IFileInfoPtr& aSoundFile);
    static void setNextEffectSettings(const SoundEffectSettings& settings);
    static void clearNextEffectSettings();
    static SoundEffectSettings getNextEffectSettings();
    // What the recording page does when a new recording is ready to record: a pending next
    // effect goes to target only in the "Sound effects" mode (rmWmaDubbing, 1); in every mode the
    // next-effect settings are cleared afterwards.
    static void applyNextEffectSettings(ISoundEffectTarget& target, int recordingMode);
    // The recording page of the current recorder window when it takes sound effects; else null.
    static ISoundEffectTarget* recordingPageOfCurrentWindow();

    // Plays aFile once through the sound manager's easy playback, the clip player beside takes.
    static void playEasy(const IFileInfoPtr& aFile);
    // Plays the library sound of that plain file name, stopping one that plays; nothing (false)
    // for a name with a separator, "." or "..", or a file that is not in the library.
    static bool playLibrarySound(const QString& name);

    // The address ("file://…") of the library's catalogue page "sounds.html", written first when
    // it is missing: one entry a library sound, sorted by name, each to play and to select.
    static QString buildSoundEffectsPage();
    // Drops the library's catalogue page, so that the next request writes it anew.
    static void deleteSoundEffectsPage();
    // The end of a web sound's download into the library: the catalogue page is written anew,
    // and a file that arrived goes with the loader's settings to the current window's recording
    // page.
    static void onSoundLoaded(const WebLoader& loader);
    // Sets the limits of a web sound's download: only from the site or the skin server (redirects
    // too), at most kMaxDownloadBytes, and only a sound the sound reader takes whole (every sample
    // decodes, a WAV file holds all the audio its header announces) arrives in the library.
    static void limitWebSoundDownload(TDownLoadURLEx& download, const QUrl& site, const QUrl& skinServer);
    // No background sound needs more: three minutes of CD-quality WAV.
    static constexpr qint64 kMaxDownloadBytes = 32 * 1024 * 1024;

private:
    IFileInfoPtr fFile;
};

} // namespace tellora

Q_DECLARE_METATYPE(tellora::SoundEffectSettings)
