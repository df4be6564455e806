#include "sounds/takes/TakeOutcome.h"

#include "common/Translation.h"
#include "sounds/SoundDuration.h"

#include <QFileInfo>

namespace tellora {

namespace {

// The failure's words on one line, after the sentence that says what happened.
QString because(const QString& failure)
{
    const QString words = failure.simplified();
    return words.isEmpty() ? QString() : QStringLiteral(" (") + words + u')';
}

} // namespace

QString TakeOutcome::fullBeforeAnySound(const FullDisk& full)
{
    return translate("The recording stopped because the disk that holds %1 is full, before it took in any "
                     "sound, so no file was made.")
        .arg(full.folder);
}

QString TakeOutcome::fullDisk(
    const FullDisk& full, const QString& file, bool placed, const QString& fullFolder)
{
    const QString stopped = translate("The recording stopped at %1 because the disk that holds %2 is full.")
                                .arg(formatDuration(full.seconds), full.folder);
    if (placed)
        return stopped + u' ' + translate("What was recorded until then is stored in %1.").arg(file);
    // Kept in its record, under a working name of the journal's: the folder is what the user can
    // find.
    if (!fullFolder.isEmpty() && fullFolder != full.folder)
        return stopped + u' '
            + translate("What was recorded until then could not be stored in %1, whose disk is full too; it "
                        "is kept in the folder %2, and the next start of the program puts it into your "
                        "voice-message folder.")
                  .arg(fullFolder, QFileInfo(file).absolutePath());
    return stopped + u' '
        + translate("What was recorded until then could not be stored in your voice-message folder; it is "
                    "kept in the folder %1, and the next start of the program puts it there.")
              .arg(QFileInfo(file).absolutePath());
}

QString TakeOutcome::keptAsPcm(const QString& failure, const QString& file)
{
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
