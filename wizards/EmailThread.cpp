/*
 * Prepares a mail's attachments and passes the mail to the desktop's mail program through Simple
 * MAPI. Execute runs the steps in a fixed order: photos are shrunk first, which rewrites their
 * paths in fFileNameList, and each path of that list then goes through mailSafePath into the
 * message. A shrunken photo whose name needs cleaning is therefore copied once more.
 */
#include "wizards/EmailThread.h"

#include "common/DirectoryInfo.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/SystemInfo.h"
#include "platform/mapi/MapiSendMail.h"

#include <QFileInfo>

namespace tellora {

namespace {

bool carriedByHandOver(QChar c)
{
    return c != QLatin1Char(',') && c != QLatin1Char('\'') && c != QLatin1Char('"') && c != QLatin1Char('\\')
        && c.category() != QChar::Other_Control;
}

} // namespace

QString EmailThread::mailSafeName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (QChar c : name) {
        if (carriedByHandOver(c))
            safe += c;
    }
    return safe;
}

QString EmailThread::mailSafePath(const QString& path)
{
    // The hand-over carries the whole path: a quote or a comma in a folder's name ends or splits it
    // as surely as one in the file's name.
    if (mailSafeName(path) == path)
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString suffix = info.suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + mailSafeName(suffix);
    // The suffix is what follows the last dot, so "Rock, Pop.tar.gz" gives the stem "Rock Pop.tar"
    // and the extension ".gz".
    QString stem = mailSafeName(suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1));
    // A name made up of dropped characters alone, such as "','.txt", leaves no stem.
    if (stem.isEmpty())
        stem = QStringLiteral("attachment");
    const IFileInfoPtr copy = SystemInfo::getTemporaryFile(EmailThread::workingDir(), stem, extension);
    File2::copy(path, copy->FullName(), false);
    return copy->FullName();
}

void EmailThread::shrinkPhotos()
{
    std::unique_ptr<ImageShrinker> shrinker;
    IDirectoryInfoPtr pictures;
    for (QString& path : fFileNameList) {
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg"))
            continue;
        // Made at the first JPEG, so a mail without photos creates no pictures folder.
        if (!shrinker) {
            shrinker = std::make_unique<ImageShrinker>();
            shrinker->setDimensions(QSize(800, 800));
            pictures = SystemInfo::getWorkingDir(EmailThread::workingDir())
                           ->uniqueSubdir(QStringLiteral("pictures"));
        }
        const IFileInfoPtr target = FileInfo::create(pictures, QFileInfo(path).fileName());
        shrinker->shrink(FileInfo::create(path), target);
        // path refers to the list's own entry: this assignment is what makes Execute attach the
        // small copy.
        path = target->FullName();
    }
}

void EmailThread::Execute()
{
    shrinkPhotos();
    platform::mapi::MapiMessage message;
    message.lpszSubject = fSubject;
    message.lpszNoteText = fBody;
    for (const QString& path : fFileNameList) {
        const QString safe = mailSafePath(path);
        // Position -1 tells Simple MAPI that the attachment has no place within the text. The name
        // shown is the cleaned one.
        message.lpFiles.push_back({ 0, 0, -1, safe, QFileInfo(safe).fileName() });
    }
    fResult = platform::mapi::MAPISendMail(
        0, 0, message, platform::mapi::MAPI_LOGON_UI | platform::mapi::MAPI_DIALOG, 0);
}

} // namespace tellora
