#pragma once

#include "common/CommonExport.h"
#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"
#include "common/TAudioFormat.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>

class QObject;
class QWidget;

namespace tellora {

// The settings of every program of the suite, over the per-user key "Software\Brellion\Tellora"
// (HKEY_CURRENT_USER) and its sub-keys Paths, PreferredEncoding, AlternateFileAssociations,
// Zudevavez, Export and Windows, plus the few machine-wide values the installation writes.
//
// Nothing is cached: every accessor opens the key, reads or writes, and closes it again, so a
// value written by one program is seen by the others at their next read. Readers never throw:
// a missing value, or one of another type, gives the default. Writers never throw either: a
// write the settings file does not take (read-only, full, or a file whose rewriting is refused)
// is told to the user once per process (reportUnstoredSettings) and the generic writers answer
// false, so that a window that stores settings does not act as if they were kept. The program
// still works on with what it meant to store: a value the file did not take (or a deletion) is
// kept in the process and read back in place of the file's, for as long as the program runs and
// the file stays as it was when it refused the value, so a first start over a settings folder
// that cannot be written records with the first-run options it could not store. The accessors
// keep no other state, so they are
// static and usable before the instance exists (the single-instance hand-over writes
// FileToLaunch that way); the instance holds only the module name and the mail-thread count.
class TELLORA_COMMON_EXPORT AppProps {
public:
    // Module names in use: "base-exe" (the main program), "zavviewer" (the photo viewer),
    // "mso-word", "mso-outlook", "mso-powerpoint" (the office add-in in each host).
    static constexpr const char* kMainModule = "base-exe";

    // Programs use createInstance; a separate object is for code that must not touch the
    // process's instance (tests of the mail-thread question).
    explicit AppProps(QString moduleName);
    AppProps(const AppProps&) = delete;
    AppProps& operator=(const AppProps&) = delete;

    // The process's instance, created on the first call (and the stored language switched on).
    // Asking again with the same name gives the same object; with another name it throws
    // Exception "Already created a different singleton instance with name <name>".
    static AppProps* createInstance(const QString& moduleName);
    // Null before createInstance. The instance lives until the process ends.
    static AppProps* getInstance();
    // When the user's settings cannot be stored, tells the user once per process and file:
    // which file, why, and that changes to the settings are not kept. Either the file will not
    // be rewritten (it cannot be read whole, and a rewrite would lose what could not be read) or
    // it cannot be written (a read-only folder or home, a read-only file system). The program
    // works on with what could be read, and the file stays as it is. The message waits for the
    // event loop, so that it shows over the program's window; createInstance asks this of every
    // program, and every write that fails later tells the same once.
    static void reportUnstoredSettings();
    // Why the last write of this process did not reach the settings file, as a sentence that
    // names the file ("The settings file … cannot be written: Permission denied."); empty while
    // every write went through.
    static QString lastWriteFailure();
    // Watches the settings writes made while it lives: a window whose OK (or a button) stores
    // settings asks allStored() before it acts as if they were kept, and shows
    // lastWriteFailure() when they were not.
    class TELLORA_COMMON_EXPORT WriteCheck {
    public:
        WriteCheck();
        bool allStored() const;

    private:
        unsigned fFailuresBefore;
    };

    const QString& ModuleName() const { return fModuleName; }

    // --- Registry layout ----------------------------------------------------------------
    static QString rootKey(); // Software\Brellion\Tellora
    // rootKey() + "\" + name: "Paths", "PreferredEncoding", "AlternateFileAssociations",
    // "Zudevavez", "Export", "Windows".
    static QString subKey(const QString& name);

    // --- Generic accessors (subkey is a full path under HKEY_CURRENT_USER) ---------------
    // Empty when the key or value is missing or the value is not a string.
    static QString getStringProperty(const QString& subkey, const QString& parameter);
    static int getIntegerProperty(const QString& subkey, const QString& parameter, int defaultValue);
    // Create the key when needed. False when the value was not stored (told once, above).
    static bool setStringProperty(const QString& subkey, const QString& parameter, const QString& value);
    static bool setIntegerProperty(const QString& subkey, const QString& parameter, int value);
    // No error when the key or value is missing. False when the settings file could not be
    // changed (told once, above).
    static bool deleteProperty(const QString& subkey, const QString& parameter);
    // The value is there, whatever its type.
    static bool hasProperty(const QString& subkey, const QString& parameter);

    // --- Root values ----------------------------------------------------------------------
    static QString getDefaultAuthor();
    static void setDefaultAuthor(const QString& value);
    // TRecorderMode: 0 WAV, 1 WMA with dubbing, 2 WMA. Default 0.
    static int getRecordingMode();
    static void setRecordingMode(int value);
    // Bits 1 denoise, 2 automatic gain, 4 instant recording. Default 1.
    static int getRecordingOptions();
    static void setRecordingOptions(int value);
    // The microphone boost as a factor, never below 1.0 (stored in hundredths, default 100).
    static double getAudioBoost();
    // Stores value * 100 rounded to the nearest integer (halves to the even one), at least 100.
    static void setAudioBoost(double value);
    // False only when AttachDefaultSkin is "0".
    static bool getAutoAttachSkin();
    static void setAutoAttachSkin(bool value);
    // The default skin's identifier as braced GUID text; empty when none.
    static QString getDefaultSkin();
    static void setDefaultSkin(const QUuid& skinId);
    // The presence of Webmail decides.
    static bool useWebmail();
    static void setUseWebmail(bool value);
    // 0 normal, 1 larger help pages, other values larger still. Default 0.
    static int getAccessibilityLevel();
    static void setAccessibilityLevel(int value);
    // Playback volume in hundredths of a decibel. Default -800.
    static int getVolume();
    static void setVolume(int value);
    // "DEFAULT", "NONE" or a device name; empty when never chosen.
    static QString getCaptureDevice();
    static void setCaptureDevice(const QString& value);

    // --- Paths ----------------------------------------------------------------------------
    // The voice-message folder: the stored one while it exists, else setMurmexNotesDefaultDir.
    static IDirectoryInfoPtr getMurmexNotesDirectory();
    static void setMurmexNotesDirectory(const IDirectoryInfoPtr& dir);
    // Creates "My Voice Messages" (translated) in the documents folder, stores and returns it.
    // When the settings cannot take it (reportUnstoredSettings), the folder is returned unstored
    // and every later look finds it again by its default name.
    static IDirectoryInfoPtr setMurmexNotesDefaultDir();
    static QString getDiaryDirectory();
    static void setDiaryDirectory(const QString& value);
    // The MP3 encoder library: the user's LameEncoder, else the machine-wide one, else our own
    // library in the install folder's lib/ (stored as the user's value when it is there); the
    // stored paths are not checked, callers test Exists. Never null in the main program; in the
    // office add-in there is no fall-back to our own library, and null when none is stored.
    static IFileInfoPtr getLameEncoderPath();
    // Null removes the value.
    static void setLameEncoderPath(const IFileInfoPtr& file);
    // EmailModelSelected non-zero; or else Webmail present, which is then recorded as a choice.
    static bool isEmailModeSelected();
    static void setEmailModeSelected(bool value);
    static QString getFileToLaunch();
    static void setFileToLaunch(const QString& value);
    static QString getFotoFile();
    static void setFotoFile(const QString& value);
    static QString getAttachFotoDir();
    static void setAttachFotoDir(const QString& value);
    static QString getSoundFileImportDir();
    static void setSoundFileImportDir(const QString& value);

    // --- PreferredEncoding ("default", "email", "foto") -------------------------------------
    // tafMp3 when missing, not an integer or not a known format (tafWma in the office add-in).
    static TAudioFormat getPreferredAudioFormat(const QString& modulename);
    static void setPreferredAudioFormat(const QString& modulename, TAudioFormat format);
    // For tafMp3 only: every purpose that prefers MP3 falls back to WMA (the encoder is gone).
    static void removeAudioFormat(TAudioFormat format);

    // --- AlternateFileAssociations ----------------------------------------------------------
    // Keeps the ProgID that owned ext before us, unless it is our own "Tellora.Recorder.1".
    static void setAlternateFileAssociation(const QString& extension, const QString& progId);
    static QString getAlternateFileAssociation(const QString& extension);

    // --- Zudevavez ------------------------------------------------------------------------
    // The version whose first-run set-up has run ("7.4.0"); empty before the first run.
    static QString getInitializedVersion();
    static void setInitializedVersion(const QString& version);
    // yyyy-mm-dd text as stored; empty when never checked.
    static QString getLastUpdateCheck();
    static void setLastUpdateCheck(const QDate& day);
    // True: the photo viewer deletes photos without asking.
    static bool getDoDeleteImage();
    static void setDoDeleteImage(bool value);
    // Forgets the answers of "don't ask again" warnings.
    static void resetWarnings();
    static bool isFacebookTested();
    static void setFacebookTested(bool value);
    // The user asked not to see this help page again.
    static bool isHelpPageHidden(const QString& pageName);
    static void setHelpPageHidden(const QString& pageName, bool hidden);

    // --- Export -----------------------------------------------------------------------------
    // The social-network link's reference (32 lower-case hex digits); empty when none.
    static QString getFacebookReference();
    static void setFacebookReference(const QString& value);

    // --- Machine-wide, read only ------------------------------------------------------------
    // InitialFileAssociation<kind> is "1"; kind is "Wma", "Zav" or "Mp3".
    static bool getInitialFileAssociation(const QString& kind);

    // The main program's version, major.minor.release.
    static QString getApplicationVersion();

    // --- Languages --------------------------------------------------------------------------
    // Language, or the translation layer's language when none is stored.
    static QString getPreferredLanguage();
    // Stores and switches to lang when it differs from getPreferredLanguage; true then.
    static bool setPreferredLanguage(const QString& lang);
    // "de", "es" or "fr" by the current language's first letters, else "en".
    static QString getShortLanguageAbbrev();
    // "Deutsch", "English", "Español", "Français".
    static QStringList getSupportedLanguages();
    // "Deutsch" "de_DE", "Español" "es_ES", "Français" "fr_FR", anything else "en_US".
    static QString languageNameToAbbrev(const QString& name);
    // The first entry of sl naming the preferred language; 1 (English) when none does.
    static int getCurrentLanguageIndex(const QStringList& sl);

    // --- Window placement (under subkey, usually subKey("Windows")) --------------------------
    // Values are named after the form's class (its Q_OBJECT class name without namespace, such
    // as "TfoImagePreview") with ".x", ".y", ".w", ".h" and ".state" (0 normal, 1 minimized,
    // 2 maximized); the rectangle is the window's restored one.
    static void savePosition(const QWidget* form, const QString& subkey);
    // Only when all five values are there. A maximized state maximizes the form; otherwise a
    // top-left corner on no screen moves the form to 0, 0.
    static void restorePosition(QWidget* form, const QString& subkey);
    static void saveXyPosition(const QWidget* form, const QString& subkey);
    // Moves the form only when both values are there and the point lies on a screen.
    static void restoreXyPosition(QWidget* form, const QString& subkey);

    // --- Mail threads (main thread only) -----------------------------------------------------
    void incrementMapiThreadCount();
    // The mail thread's end; never below 0.
    void decrementMapiThreadCount(QObject* sender = nullptr);
    int emailThreadCount() const { return fEmailThreadCount; }
    // Asked before something that must not run while a mail window is still open. True when no
    // mail thread runs (then nothing is asked), when the count drops to 0 while the question is
    // up, or on Ignore; false on Abort (offered only in the main program). Retry lets pending
    // events run, so that finished mail threads can count down, and asks again.
    bool showMapiThreadWarning();

private:
    QString fModuleName;
    std::atomic<int> fEmailThreadCount { 0 };
};

} // namespace tellora
