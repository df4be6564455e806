/*
 * Keeps a folder of background sounds and hands a chosen sound to whoever prepares a recording. A
 * sound arrives by local import or by a download that is checked before it is kept; either way the
 * cached HTML list of the folder is deleted, so the next request builds it from the files then
 * present. A chosen sound goes straight to the current window's recording page when there is one.
 * A file picked from disk while there is none waits in one process-wide settings object, which
 * applyNextEffectSettings later hands over and empties.
 */
#include "addin-pages/SoundEffect.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/HtmlWriter.h"
#include "addin-pages/SkinBrowserRules.h"
#include "addin-pages/TrayManager.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/TGlob.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "platform/net/WebAddress.h"
#include "platform/riff/WavChunks.h"
#include "platform/wmf/PcmReader.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/WebLoader.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "zavrec/VoiceRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace tellora {

namespace {

constexpr int kApplicationData = 26;
const QString kPathsKey = QStringLiteral("Paths");
const QString kImportDir = QStringLiteral("SoundFileImportDir");
const QString kLibraryPage = QStringLiteral("sounds.html");

// The one pending effect, made on the first call and alive until the program ends. It is returned
// by reference because the setters below assign through it; nothing here locks it.
SoundEffectSettings& nextEffect()
{
    static SoundEffectSettings settings;
    return settings;
}

// Names the folder without making it, so callers that only read must cope with its absence.
// getEffectsDir is the variant for callers about to write.
IDirectoryInfoPtr libraryFolder()
{
    const IDirectoryInfoPtr appData = SystemInfo::getSpecialFolder(kApplicationData);
    return DirectoryInfo::create(appData, QStringLiteral("Tellora/Sounds"));
}

QString audioFilter()
{
    return translate("Audio Files") + QStringLiteral(" (*.wma *.mp3 *.wav *.WMA *.MP3 *.WAV);;")
        + translate("All Files") + QStringLiteral(" (*)");
}

// Whether file is a whole sound: every sample of it decodes, and a WAV file holds all the audio
// its header announces (a download cut short, or a header that claims minutes for a few bytes,
// is no sound to keep, though a reader plays what there is).
bool isWholeSound(const QString& file)
{
    try {
        const std::filesystem::path path = QFile::encodeName(file).toStdString();
        platform::riff::FileSource source;
        // Zero means the file opened. Data that is not a readable WAV fails ok() and goes on to
        // the decoder, so MP3 and WMA files are judged by decoding alone.
        if (source.open(path) == 0) {
            const platform::riff::WavChunks wav = platform::riff::findWavChunks(source);
            if (wav.ok() && wav.data.cut())
                return false;
        }
        platform::wmf::PcmReader reader(path);
        // Room for 65,536 samples of 16 bits, 128 KiB, reused for each read so that a long sound
        // is never held in memory whole.
        std::vector<std::int16_t> samples(64 * 1024);
        std::size_t total = 0;
        // The samples are thrown away; reading to the end is what makes a decoding error in the
        // middle of the file show up, as an exception caught below.
        while (const std::size_t got = reader.readSamples(samples.data(), samples.size()))
            total += got;
        // A file that opens but yields no samples is refused too.
        return total > 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// The caller gets a borrowed pointer: the form is held here only during the lookup, so use the
// page at once and do not store it.
ISoundEffectTarget* SoundEffect::recordingPageOfCurrentWindow()
{
    const std::shared_ptr<IZavForm> form = getCurrentZavForm();
    if (!form)
        return nullptr;
    TrayManager* tray = nullptr;
    try {
        tray = qobject_cast<TrayManager*>(form->getTrayManagerUntyped());
    } catch (const std::exception&) {
        // A window without a tray: the choice is kept for the next recording.
        return nullptr;
    }
    // A recording page that does not implement ISoundEffectTarget also gives null, which callers
    // treat like having no page.
    return tray ? dynamic_cast<ISoundEffectTarget*>(tray->getRecordingPage()) : nullptr;
}

SoundEffect::SoundEffect(IFileInfoPtr aFile)
    : fFile(std::move(aFile))
{
}

IDirectoryInfoPtr SoundEffect::getEffectsDir()
{
    IDirectoryInfoPtr folder = libraryFolder();
    if (!folder->Exists())
        folder->createDirectories();
    return folder;
}

bool SoundEffect::isEffectFileName(const QString& name)
{
    for (const char* extension : { ".wma", ".mp3", ".wav" })
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList SoundEffect::effectFileNames()
{
    QStringList all;
    const IDirectoryInfoPtr folder = libraryFolder();
    if (folder->Exists())
        folder->getFileNames(QStringLiteral("*.*"), all, true);
    QStringList sounds;
    // The folder also holds the generated "sounds.html"; the extension test keeps it out of the
    // list.
    for (const QString& name : all)
        if (isEffectFileName(name))
            sounds.append(name);
    return sounds;
}

bool SoundEffect::isLibraryFile(const IFileInfoPtr& aFile)
{
    if (!aFile)
        return false;
    const QString library = QDir(libraryFolder()->FullName()).canonicalPath();
    const QString folder = QFileInfo(aFile->FullName()).dir().canonicalPath();
    // canonicalPath gives an empty string for a folder that does not exist. Without the isEmpty
    // test, a missing library and a file in another missing folder would compare equal.
    return !library.isEmpty() && folder == library;
}

void SoundEffect::playEasy(const IFileInfoPtr& aFile)
{
    const ISoundTrackPtr sound = SoundTrackFactory::byName(QStringLiteral("SoundTrackFactory"))
                                     ->newSoundTrack(TGlob {}, aFile, nullptr);
    SoundMgr::getInstance().easyPlayback(sound, true);
}

bool SoundEffect::playLibrarySound(const QString& name)
{
    // The name can come from a page's address, so it is checked before a path is built from it.
    if (!skin_browser_rules::isPlainFileName(name))
        return false;
    const IFileInfoPtr file = FileInfo::create(libraryFolder(), name);
    if (!file->Exists() || !isLibraryFile(file))
        return false;
    SoundMgr& mgr = SoundMgr::getInstance();
    if (mgr.EasyPlaybackBusy())
        mgr.stopEasyPlayback();
    playEasy(file);
    // True means that playback was requested, not that the sound was heard to its end.
    return true;
}

// The page on disk acts as a cache. Code that adds or removes a library sound must call
// deleteSoundEffectsPage, or the old list is shown again.
QString SoundEffect::buildSoundEffectsPage()
{
    const QString path = getEffectsDir()->FullName() + u'/' + kLibraryPage;
    const QString address = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // An existing page is returned unread, without comparing it with the folder's files.
    if (QFileInfo::exists(path))
        return address;

    HtmlWriter page(translate("Favorite sounds"));
    page.setLeftMenuType(TLeftMenuType::lmSound);
    page.header();
    page.Add(QStringLiteral("<div id=\"container\"><div class=\"main\"><div class=\"section\">"));
    page.Add(QStringLiteral("<h2>") + HtmlWriter::html(translate("Local Sound Effects"))
        + QStringLiteral("</h2>"));
    // The catalogue site's pages play sounds through this object; here the window plays them.
    page.Add(QStringLiteral("<object id=\"mediaplayer\"  width=\"10\" height=\"10\" "
                            "classid=\"clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6\" >"
                            "<param name=\"uiMode\" value=\"invisible\" /></object>"));
    page.Add(QStringLiteral("<div class=\"soundlist\">"));
    QStringList names = effectFileNames();
    // Ignoring case puts "bell.wav" before "Clap.mp3"; a plain comparison would put the capital
    // first. Names that differ only in case count as equal, and std::sort promises no order
    // between them.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) {
        // A file name is the user's text: it goes in as HTML text or as a script string, never raw.
        const QString text = HtmlWriter::html(name);
        // The argument is placed between the parentheses of playSound( ) with no quotes added
        // here, so scriptString has to supply them in a form that fits inside a double-quoted
        // attribute.
        const QString argument = HtmlWriter::scriptString(name);
        page.Add(QStringLiteral("<div class=\"sound2\"><table><tr><td><a href=\"#\" onclick=\"playSound(")
            + argument + QStringLiteral(")\">"));
        page.Add(text + QStringLiteral("</a></td></tr></table>"));
        page.Add(QStringLiteral("<div class=\"playbutton\" onclick=\"playSound(") + argument
            + QStringLiteral(")\"></div>"));
        page.Add(text);
        page.Add(QStringLiteral("<div class=\"selectbutton\" onclick=\"selectSoundExternal(") + argument
            + QStringLiteral(")\"></div></div>"));
    }
    page.Add(QStringLiteral("</div></div></div><div class=\"mainBottom\"></div>"));
    page.footer();
    page.saveToFile(path);
    return address;
}

void SoundEffect::deleteSoundEffectsPage()
{
    FileInfo::create(libraryFolder(), kLibraryPage)->deleteFile();
}

void SoundEffect::onSoundLoaded(const WebLoader& loader)
{
    // TFoSkinBrowser puts the target's file name in Tag before it starts the loader; an empty Tag
    // marks a load this handler leaves alone.
    if (loader.Tag.isEmpty())
        return;
    deleteSoundEffectsPage();
    if (!QFileInfo::exists(loader.TargetFile())) {
        // The download leaves no file when it failed or was cancelled; the user who cancelled
        // knows, anyone else would be left with a browser that closed for nothing.
        const TFoDownloadProgress* progress = loader.progressWindow();
        if (!progress || !progress->Cancelled())
            ErrorHandler::instance().warn(translate("The sound effect could not be fetched from ")
                + loader.Loader()->URL() + QStringLiteral("."));
        return;
    }
    if (!getCurrentZavForm())
        return;
    // With no recording page the downloaded file simply stays in the library; it does not become
    // the pending next effect.
    if (ISoundEffectTarget* page = recordingPageOfCurrentWindow())
        page->setSoundEffectEx(loader.SoundSettings.value<SoundEffectSettings>());
}

// Call this before the loader starts. The address check keeps its own copies of both addresses,
// because it runs during the download, after this function has returned.
void SoundEffect::limitWebSoundDownload(TDownLoadURLEx& download, const QUrl& site, const QUrl& skinServer)
{
    // The limit is 33,554,432 bytes. Three minutes of 44.1 kHz 16-bit stereo take 44,100 × 4 × 180
    // = 31,752,000 bytes, which leaves some room for headers.
    download.setMaximumSize(kMaxDownloadBytes);
    download.setAddressCheck([site, skinServer](const QUrl& address) {
        return platform::net::sameServer(address, site) || platform::net::sameServer(address, skinServer);
    });
    // What plays the library's sounds reads it, all of it: a page of the site, sound that does not
    // decode, or a sound shorter than it says, stays out of the library.
    download.setContentCheck([](const QString& file) { return isWholeSound(file); });
}

IFileInfoPtr SoundEffect::importLocalSound()
{
    const QStringList chosen = UserDialogs::instance()->askOpenFileNames(
        translate("Import An Audio File"), audioFilter(), QString(), false);
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return nullptr;
    const QString source = chosen.constFirst();
    const IDirectoryInfoPtr folder = getEffectsDir();
    // Only the last part of the source path is kept: "music/Rain.wav" becomes "Rain.wav" directly
    // in the library. The same-file test that follows must come before the overwrite question, or
    // a library sound would be copied onto itself.
    const IFileInfoPtr target = FileInfo::create(folder, QFileInfo(source).fileName());
    // A sound chosen from the library itself is there already.
    if (target->Exists()
        && QFileInfo(source).canonicalFilePath() == QFileInfo(target->FullName()).canonicalFilePath())
        return target;
    // Cancel is the default button, and any answer but Ok leaves the library untouched.
    if (target->Exists()
        && UserDialogs::instance()->askQuestion(MessageKind::Confirmation,
               translate("A file with the same name already exists in your local sounds effects "
                         "directory. Would you like to overwrite that file?"),
               { DialogButton::Ok, DialogButton::Cancel }, DialogButton::Cancel)
            != DialogButton::Ok)
        return nullptr;
    try {
        File2::copy(source, target->FullName(), false);
    } catch (const EInOutError& ex) {
        // The library keeps what it had; the caller gets no file that is not there.
        ErrorHandler::instance().error(ex);
        return nullptr;
    }
    // Reached only after a successful copy, so a failed or cancelled import keeps the existing
    // page.
    deleteSoundEffectsPage();
    return target;
}

// Unlike importLocalSound, this copies nothing: the recording refers to the file where it lies.
bool SoundEffect::selectSoundFileFromFilesystem()
{
    const QString stored = AppProps::getStringProperty(AppProps::subKey(kPathsKey), kImportDir);
    // A stored value of one character or none counts as no folder, and the dialog then gets an
    // empty start folder.
    const QString initialDir = stored.size() > 1 ? stored : QString();
    const QStringList chosen = UserDialogs::instance()->askOpenFileNames(
        translate("Select An Audio File"), audioFilter(), initialDir, false);
    if (chosen.isEmpty() || !QFileInfo(chosen.constFirst()).isFile())
        return false;
    const IFileInfoPtr file = FileInfo::create(chosen.constFirst());
    // The folder is remembered only once an existing file was chosen, so a cancelled dialog keeps
    // the earlier one.
    AppProps::setStringProperty(AppProps::subKey(kPathsKey), kImportDir, file->Directory()->FullName());
    if (ISoundEffectTarget* page = recordingPageOfCurrentWindow())
        page->setSoundEffect(file);
    else
        setNextEffectSettingsFromFile(file);
    return true;
}

void SoundEffect::setNextEffectSettingsFromFile(const IFileInfoPtr& aSoundFile)
{
    // Clearing first stops an earlier choice from leaking into this one: after a pending effect
    // with level 40 and loop on, the new file starts at level 100 without loop. A null file leaves
    // nothing pending.
    clearNextEffectSettings();
    nextEffect().filename = aSoundFile ? aSoundFile->FullName() : QString();
}

void SoundEffect::setNextEffectSettings(const SoundEffectSettings& settings)
{
    nextEffect() = settings;
}

void SoundEffect::clearNextEffectSettings()
{
    nextEffect() = SoundEffectSettings {};
}

SoundEffectSettings SoundEffect::getNextEffectSettings()
{
    return nextEffect();
}

void SoundEffect::applyNextEffectSettings(ISoundEffectTarget& target, int recordingMode)
{
    // A copy, so the target receives values that do not depend on the shared object, whatever it
    // does with them.
    const SoundEffectSettings pending = nextEffect();
    // The filename alone decides whether an effect is pending; settings that carry just a url
    // count as none.
    if (pending.filename.isEmpty())
        return;
    if (recordingMode == rmWmaDubbing)
        target.setSoundEffectEx(pending);
    // Clearing in other modes too keeps a sound chosen for one recording from turning up in a much
    // later one.
    clearNextEffectSettings();
}

} // namespace tellora
