/*
 * Gives each entry of a new archive its stored name and passes the bytes to writeEntry. Names may
 * first be encoded for the web, then are numbered until they differ from those in fStored, so
 * callers must refer to an entry by the name returned. For sounds, convertedName tells whether and
 * under what name a file is to be converted, and convertSound does the work.
 */
#include "photos/ZavArchiveSaver.h"

#include "common/EInOutError.h"
#include "common/RecorderMessages.h"
#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "common/WindowMessageEvent.h"
#include "common/ZipReader.h"
#include "photos/ZavXMLContainer.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"

namespace tellora {

namespace {

// windows-1252 at 0x80-0x9F; 0 where the code page has no character. The rest of the code
// page is Latin-1.
constexpr char16_t kCp1252High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// U+2019 is found at index 18 and becomes 0x92. Characters outside the code page, and the control
// characters U+0080 to U+009F, become a question mark.
char toCp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

bool keptForWeb(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("!()*-.:=@_").contains(c);
}

} // namespace

ZavArchiveSaver::ZavArchiveSaver()
{
    // Reserves the document's name in lower case, so that an entry differing from it only in case
    // is numbered instead of clashing with it.
    fStored.insert(ZavXMLContainer::kDocumentEntry.toLower());
}

ZavArchiveSaver::~ZavArchiveSaver() = default;

void ZavArchiveSaver::postProgress(int kind, int amount)
{
    if (QObject* monitor = fProgressMonitor.data())
        postWindowMessage(monitor, WM_WORKER_PROGRESS, kind, amount);
}

// "Café 1.jpg" becomes "Caf$E9+1.jpg". A literal "$" or "+" is not in the kept set and turns into
// $24 or $2B, so neither can be mistaken for an escape or a space. Different characters outside
// windows-1252 all give $3F; uniqueName separates names that become equal this way.
QByteArray ZavArchiveSaver::webEncodeStr(const QString& aStr)
{
    QByteArray result;
    for (const char32_t c : aStr.toUcs4()) {
        const char b = toCp1252(c);
        if (keptForWeb(b))
            result += b;
        else if (b == ' ')
            result += '+';
        else
            result += '$'
                + QByteArray::number(static_cast<unsigned char>(b), 16).toUpper().rightJustified(2, '0');
    }
    return result;
}

QString ZavArchiveSaver::saveStream(const QByteArray& data, const QString& filename)
{
    const QString stored = storedNameFor(filename);
    writeEntry(stored, data);
    return stored;
}

QString ZavArchiveSaver::saveStreamAs(const QByteArray& data, const QString& entryName)
{
    const QString stored = uniqueName(entryName);
    writeEntry(stored, data);
    return stored;
}

// The entry is read whole into memory, and before a name is taken, so a failed read reserves
// nothing in fStored. The name is not encoded for the web again.
QString ZavArchiveSaver::saveEntryOf(const QString& archivePath, const QString& entryName)
{
    const ZipReader archive(archivePath);
    return saveStreamAs(archive.read(entryName, archive.entrySize(entryName)), entryName);
}

QString ZavArchiveSaver::storedNameFor(const QString& filename)
{
    // The document bypasses both encoding and numbering; uniqueName would find its reserved name
    // taken and number it.
    if (filename == ZavXMLContainer::kDocumentEntry)
        return filename;
    return uniqueName(fEncodeForWeb ? QString::fromLatin1(webEncodeStr(filename)) : filename);
}

// Compares without regard to case: after "a.jpg", a second "A.jpg" is stored as "A.1.jpg" and a
// third as "A.2.jpg". The number always goes onto the original stem, so numbers do not pile up. A
// name whose only dot comes first counts as all stem.
QString ZavArchiveSaver::uniqueName(const QString& name)
{
    QString candidate = name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; fStored.contains(candidate.toLower()); ++n)
        candidate = stem + u'.' + QString::number(n) + extension;
    fStored.insert(candidate.toLower());
    return candidate;
}

// An empty result means the file is to be stored as it is: sounds are kept, it is no sound, or it
// already has the wanted form.
QString ZavArchiveSaver::convertedName(const IFileInfoPtr& aFile, bool asMp3) const
{
    if (fKeepsSoundsAsTheyAre || !isSoundFile(aFile))
        return {};
    const IFileInfoPtr compressed = compressedFileUnlessMp3(aFile, asMp3);
    return compressed->equals(aFile) ? QString() : compressed->Name();
}

// Relies on convertedName having given a name: asMp3 is looked at only for a WAV, and any other
// file is converted to MP3 whatever it says.
void ZavArchiveSaver::convertSound(const IFileInfoPtr& aFile, const IFileInfoPtr& target, bool asMp3)
{
    if (!aFile->Exists())
        throw EInOutError(translate("Cannot read the file %1").arg(aFile->FullName()));
    bool done = false;
    if (isWav(aFile)) {
        done = FormatMgr::getInstance()->convertWav(aFile, target, asMp3 ? tafMp3 : tafWma);
    } else {
        // Only a WMA file converted to MP3 is left.
        SoundMgr::getInstance().convertToMp3Experimental(aFile, target);
        done = true;
    }
    // An empty target counts as a failure even when the converter reported success.
    if (!done || target->Length() == 0)
        throw EInOutError(translate("Cannot convert %1 to %2").arg(aFile->FullName(), target->Name()));
}

} // namespace tellora
