#pragma once

#include "common/IFileInfo.h"
#include "photos/PhotosExport.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>

class QObject;

namespace tellora {

// Writes the entries of a new .zav archive, into a zip (ZavZipArchiveSaver) or as plain files
// into a folder (ZavDirectoryArchiveSaver, for uploads). Every entry gets a name of its own: a
// name already stored (ignoring case, since archives are unpacked on systems that ignore it) is
// numbered before its extension (IMG_1.jpg, IMG_1.1.jpg), and the document names what was
// stored. Failures are raised, never passed over.
//
// One saver per archive, used by one thread; progress goes to the monitor as posted
// WM_WORKER_PROGRESS messages, so a worker never waits for a window.
class TELLORA_PHOTOS_EXPORT ZavArchiveSaver {
public:
    // Progress kinds (UploadProgressMessageType).
    static constexpr int kProgressImage = 0;
    static constexpr int kProgressAudio = 1;

    ZavArchiveSaver();
    virtual ~ZavArchiveSaver();
    ZavArchiveSaver(const ZavArchiveSaver&) = delete;
    ZavArchiveSaver& operator=(const ZavArchiveSaver&) = delete;

    // Stores data under filename (the document "Tellora.xml" always under that name); answers
    // the stored name.
    virtual QString saveStream(const QByteArray& data, const QString& filename);
    // Stores data under a name that is an entry name already (a thumbnail named after its
    // stored photo): made unique, never encoded again.
    QString saveStreamAs(const QByteArray& data, const QString& entryName);
    // Stores the entry entryName of the zip archive at archivePath under that name, made unique,
    // as saveStreamAs does with its bytes; answers the stored name.
    virtual QString saveEntryOf(const QString& archivePath, const QString& entryName);
    // Stores a file under filename. A sound file is stored in its compressed form: an MP3 as it
    // is; with asMp3 a WMA or WAV converted to MP3, else a WAV converted to WMA, each under the
    // converted file's plain name (not web-encoded), unless the saver keeps sounds as they are.
    // Answers the stored name.
    virtual QString saveFile(const IFileInfoPtr& aFile, const QString& filename, bool asMp3) = 0;
    // Completes the archive. Throws EInOutError when it cannot be written.
    virtual void close() { }

    QObject* ProgressMonitor() const { return fProgressMonitor; }
    void setProgressMonitor(QObject* value) { fProgressMonitor = value; }
    bool IncludeThumbnails() const { return fIncludeThumbnails; }
    void setIncludeThumbnails(bool value) { fIncludeThumbnails = value; }
    int ThumbWidth() const { return fThumbWidth; }
    void setThumbWidth(int value) { fThumbWidth = value; }
    int ThumbHeight() const { return fThumbHeight; }
    void setThumbHeight(int value) { fThumbHeight = value; }
    bool EncodeForWeb() const { return fEncodeForWeb; }
    void setEncodeForWeb(bool value) { fEncodeForWeb = value; }
    // Sound files are stored as they are, never converted: a show saved into its own archive
    // keeps its comments as they were recorded.
    bool KeepsSoundsAsTheyAre() const { return fKeepsSoundsAsTheyAre; }
    void setKeepsSoundsAsTheyAre(bool value) { fKeepsSoundsAsTheyAre = value; }

    // Posts WM_WORKER_PROGRESS (kind, amount) to the monitor when there is one.
    void postProgress(int kind, int amount);
    // A name that any web server takes as it stands: the name in the Western European code page
    // (windows-1252; characters it lacks become "?"), then each byte kept when it is a letter,
    // a digit or one of ! ( ) * - . : = @ _, a blank as "+", every other byte as "$" and two
    // upper-case hex digits. "Café 1.jpg" gives "Caf$E9+1.jpg".
    static QByteArray webEncodeStr(const QString& aStr);

protected:
    // Writes one entry under its final name.
    virtual void writeEntry(const QString& storedName, const QByteArray& data) = 0;
    // The name an entry is stored under: web-encoded when asked, then made unique.
    QString storedNameFor(const QString& filename);
    // name, or name numbered before its extension when it is taken; reserved from then on.
    QString uniqueName(const QString& name);
    // The converted file's name for a sound that is stored converted; empty when aFile is
    // stored as it is.
    QString convertedName(const IFileInfoPtr& aFile, bool asMp3) const;
    // Converts the sound file aFile into target in its compressed form through the sound
    // manager. Throws EInOutError when the source is missing or nothing was written.
    static void convertSound(const IFileInfoPtr& aFile, const IFileInfoPtr& target, bool asMp3);

private:
    QPointer<QObject> fProgressMonitor;
    bool fIncludeThumbnails = false;
    int fThumbWidth = 160;
    int fThumbHeight = 160;
    bool fEncodeForWeb = false;
    bool fKeepsSoundsAsTheyAre = false;
    // Stored names in lower case.
    QSet<QString> fStored;
};

} // namespace tellora
