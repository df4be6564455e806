/*
 * Turns the way a take ended into the translated text the user reads. Nearly every function here
 * is a pure mapping from its arguments to a sentence, and none touches the disk. The endings that
 * a full disk or a file failure brought about are built in two halves, why the take stopped and
 * where its audio is now, and share the second half. The endings told by a failure text put it in
 * brackets, and the sentence still reads whole when that text is empty. A system error code
 * becomes a clause first, fit to stand after "because" in the sentences for failed files.
 */
#include "sounds/takes/TakeOutcome.h"

#include "common/Translation.h"
#include "sounds/SoundDuration.h"

#include <QFileInfo>

namespace tellora {

namespace {

// The failure's words on one line, after the sentence that says what happened.
QString because(const QString& failure)
{
    // A message of several lines, such as "disk error\n code 5 ", becomes "disk error code 5".
    const QString words = failure.simplified();
    // The leading space belongs to the result, so the sentences put %1 straight after a word:
    // "converted (disk error)", or plain "converted" with no stray gap when there are no words.
    return words.isEmpty() ? QString() : QStringLiteral(" (") + words + u')';
}

} // namespace

QString TakeOutcome::fullBeforeAnySound(const FullDisk& full)
{
    return translate("The recording stopped because the disk that holds %1 is full, before it took in any "
                     "sound, so no file was made.")
        .arg(full.folder);
}

namespace {

// Where what a take held until it stopped is: stored in file, or kept (in its record, under a
// working name of the journal's: the folder is what the user can find) for the next start;
// fullFolder the folder it was to be stored in whose disk is full, too when the take stopped for a
// full disk as well.
QString whereItIs(const QString& file, bool placed, const QString& fullFolder, bool too)
{
    // Being placed wins: fullFolder and too are not looked at then, and the full path is shown
    // instead of the folder.
    if (placed)
        return translate("What was recorded until then is stored in %1.").arg(file);
    // The two texts are whole sentences instead of one with "too" pasted in, so each can be
    // translated in its own word order.
    if (!fullFolder.isEmpty())
        return (too ? translate("What was recorded until then could not be stored in %1, whose disk is full "
                                "too; it is kept in the folder %2, and the next start of the program puts it "
                                "into your voice-message folder.")
                    : translate("What was recorded until then could not be stored in %1, whose disk is full; "
                                "it is kept in the folder %2, and the next start of the program puts it into "
                                "your voice-message folder."))
            .arg(fullFolder, QFileInfo(file).absolutePath());
    return translate("What was recorded until then could not be stored in your voice-message folder; it is "
                     "kept in the folder %1, and the next start of the program puts it there.")
        .arg(QFileInfo(file).absolutePath());
}

} // namespace

QString TakeOutcome::fullDisk(
    const FullDisk& full, const QString& file, bool placed, const QString& fullFolder)
{
    const QString stopped = translate("The recording stopped at %1 because the disk that holds %2 is full.")
                                .arg(formatDuration(full.seconds), full.folder);
    // When the folder to store in is the one already named as full, an empty fullFolder is passed
    // on, so the user gets the general sentence and does not read of the same folder filling
    // twice. The halves are joined after their arguments are filled in, so a percent sign in a
    // folder's name is not taken for a placeholder.
    return stopped + u' ' + whereItIs(file, placed, fullFolder == full.folder ? QString() : fullFolder, true);
}

std::optional<QString> TakeOutcome::fileFailure(HRESULT hr)
{
    using namespace platform::com;
    // A Win32 error wrapped in an HRESULT has 0x8007 as its upper half: 0x80070005 passes and
    // leaves 5, access denied. Success (0) and COM's own codes such as 0x80004005 end here.
    if ((static_cast<std::uint32_t>(hr) & 0xFFFF0000u) != 0x80070000u)
        return std::nullopt;
    switch (static_cast<std::uint32_t>(hr) & 0xFFFFu) {
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return std::nullopt;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return translate("its file or the folder it was written in was removed");
    case ERROR_ACCESS_DENIED:
        return translate("its file may no longer be written (its folder or disk was made read-only, or "
                         "refuses it)");
    case ERROR_WRITE_FAULT:
        return translate("the disk it was written to failed to write it (an input/output error)");
    case ERROR_READ_FAULT:
        return translate("the disk it was written to failed to read it (an input/output error)");
    case ERROR_TOO_MANY_OPEN_FILES:
        return translate("too many files are open");
    // E_OUTOFMEMORY is 0x8007000E, so it lands here too.
    case ERROR_OUTOFMEMORY:
        return translate("the computer ran out of memory");
    case ERROR_FILE_EXISTS:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
        return translate("its file could not be written");
    default:
        // A system code no file call of the recorder's gives (an invalid argument, a handle): not
        // a failure of its files.
        return std::nullopt;
    }
}

QString TakeOutcome::failedBeforeAnySound(const Failed& failed)
{
    // The text in failed.what stands in mid-sentence, so it has to be a clause without a capital
    // or a full stop, as fileFailure words it.
    return translate("The recording stopped because %1, before it took in any sound, so no file was made.")
        .arg(failed.what);
}

QString TakeOutcome::failed(const Failed& failed, const QString& file, bool placed, const QString& fullFolder)
{
    const QString stopped = translate("The recording stopped at %1 because %2.")
                                .arg(formatDuration(failed.seconds), failed.what);
    // The take stopped for a reason other than a full disk, so a full folder is told without
    // "too".
    return stopped + u' ' + whereItIs(file, placed, fullFolder, false);
}

QString TakeOutcome::keptAsPcm(const QString& failure, const QString& file)
{
    // Both values go in with one arg call: chained calls would replace a "%2" that happened to
    // stand in the failure's text.
    return translate("The recording could not be converted%1; it was kept as: %2")
        .arg(because(failure), file);
}

QString TakeOutcome::cutShort(const QString& failure, const QString& file)
{
    return translate("The recording was cut short%1; what was recorded is kept in: %2")
        .arg(because(failure), file);
}

QString TakeOutcome::storedElsewhere(const QString& failure, const QString& file)
{
    return translate("The recording could not be saved where it belongs%1; it was saved as: %2")
        .arg(because(failure), file);
}

QString TakeOutcome::keptForNextStart(const QString& failure, const QString& file)
{
    return translate("The recording could not be saved%1. It is kept in: %2. The next start of the "
                     "program puts it into your voice-message folder.")
        .arg(because(failure), file);
}

// Takes no failure text, since the full disk is itself the reason.
QString TakeOutcome::folderFull(const QString& folder, const QString& file)
{
    return translate("The recording could not be saved because the disk that holds %1 is full. It is kept "
                     "in: %2. The next start of the program puts it into your voice-message folder.")
        .arg(folder, file);
}

QString TakeOutcome::lost(const QString& failure)
{
    return translate("The recording could not be saved%1, and what it recorded could not be read back.")
        .arg(because(failure));
}

QString TakeOutcome::unreadButKept(const QString& failure, const QString& file)
{
    return translate("The recording could not be saved%1, and its file could not be read back; what it "
                     "recorded is kept in: %2")
        .arg(because(failure), file);
}

// The reason goes in as given, without brackets or joined lines, and a full stop follows it: it
// should be a single clause with no full stop of its own.
QString TakeOutcome::unprotected(const QString& why)
{
    return translate("This recording is not protected against the program ending while it runs: %1. It is "
                     "recorded all the same, beside the file it is stored in; stop it to keep it. If the "
                     "program ends before that, what it recorded stays hidden beside that file (its name "
                     "begins with a dot), and the next start puts it in where it can prove it is this "
                     "program's recording.")
        .arg(why);
}

} // namespace tellora
