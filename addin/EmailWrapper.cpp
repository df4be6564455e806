#include "addin/EmailWrapper.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"
#include "platform/office/om/ModelMembers.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <unistd.h>
#include <vector>

namespace tellora::addin {

namespace {

using platform::com::ComBstr;
using platform::com::ComPtr;
using platform::office::qstringOf;

TLogger* log()
{
    return TLogger::getLogger(QStringLiteral("EmailWrapper"));
}

ComBstr bstr(const QString& text)
{
    return ComBstr(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

ComPtr<IMailAttachments> attachmentsOf(IMailItem* mail)
{
    ComPtr<IMailAttachments> attachments;
    if (mail && FAILED(mail->get_Attachments(attachments.put())))
        attachments = nullptr;
    return attachments;
}

// The attachments in order, each with its name; empty when the mail program refuses.
struct Attached {
    ComPtr<IMailAttachment> attachment;
    QString name;
};
std::vector<Attached> attachedTo(IMailAttachments* attachments)
{
    std::vector<Attached> found;
    LONG count = 0;
    if (!attachments || FAILED(attachments->get_Count(&count)))
        return found;
    for (LONG i = 1; i <= count; ++i) {
        Attached each;
        ComBstr name;
        if (FAILED(attachments->Item(i, each.attachment.put()))
            || FAILED(each.attachment->get_FileName(name.out())))
            continue;
        each.name = qstringOf(name.get());
        found.push_back(std::move(each));
    }
    return found;
}

bool attachPath(IMailItem* mail, const QString& path, const QString& displayName)
{
    const ComPtr<IMailAttachments> attachments = attachmentsOf(mail);
    if (!attachments)
        return false;
    ComPtr<IMailAttachment> added;
    return SUCCEEDED(attachments->Add(bstr(path).get(), olByValue, 1, bstr(displayName).get(), added.put()));
}

// The name a photo is mailed under: a PNG keeps its name, any other picture goes as JPEG.
QString mailedImageName(const QString& name)
{
    if (QFileInfo(name).suffix().toLower() == QLatin1String("png"))
        return name;
    return QFileInfo(name).completeBaseName() + QStringLiteral(".jpg");
}

// A new folder of its own for the shrunk copies of one batch of photos, so that photos of the
// same name from different folders never overwrite each other.
QString newImageFolder()
{
    QDir email(SystemInfo::getWorkingDir(QStringLiteral("Tellora/Email"))->FullName());
    for (;;) {
        const QString name
            = QStringLiteral("images-Outlook%1").arg(QRandomGenerator::global()->bounded(1u << 30));
        if (!email.exists(name) && email.mkdir(name))
            return email.filePath(name);
    }
}

// Attaches a copy of the photo shrunk to fit the shrinker's box, under its mailed name; a picture
// that cannot be shrunk goes as it is rather than not at all.
bool attachShrunk(IMailItem* mail, ImageShrinker& shrinker, const QString& folder, const IFileInfoPtr& image)
{
    const IFileInfoPtr target = FileInfo::create(folder + QLatin1Char('/') + mailedImageName(image->Name()));
    try {
        shrinker.shrink(image, target);
    } catch (const std::exception& error) {
        log()->warn(QStringLiteral("Cannot shrink ") + image->FullName() + QStringLiteral(": ")
            + QString::fromUtf8(error.what()));
        return attachPath(mail, image->FullName(), image->Name());
    }
    return attachPath(mail, target->FullName(), target->Name());
}

// The attachment each working copy was saved from, by name, keyed by the copy's path. The copy's
// own name can differ (a number when the working folder held that name already, a stem cut to the
// file system's length), so the attachment a recording came from is found by the name it carries.
QHash<QString, QString>& attachedNames()
{
    static QHash<QString, QString> names;
    return names;
}

// The name the file goes into the mail under, and its attachment is found by.
QString attachedNameOf(const IFileInfoPtr& file)
{
    return attachedNames().value(file->FullName(), file->Name());
}

// A copy deleted again leaves its path to files that are no copy.
void deleteCopy(const IFileInfoPtr& copy)
{
    attachedNames().remove(copy->FullName());
    copy->deleteFile();
}

void deleteLogged(const Attached& each)
{
    log()->info(QStringLiteral("Deleting attachment ") + each.name);
    each.attachment->Delete();
}

} // namespace

QString outlookWorkingSubFolder()
{
    return QStringLiteral("Tellora/Outlook/%1").arg(::getpid());
}

bool EmailWrapper::isAudioAttachmentName(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".wma")) || lower.endsWith(QLatin1String(".mp3"));
}

bool EmailWrapper::attachSound(IMailItem* mail, const ISoundTrackPtr& sound)
{
    if (!mail || !sound)
        return false;
    IFileInfoPtr file = sound->getClassification();
    if (!file)
        return false;
    if (AppProps::getPreferredAudioFormat(QStringLiteral("email")) == tafMp3
        && QFileInfo(file->Name()).suffix() != QLatin1String("mp3")) {
        // Without an encoder, or when the conversion fails, the recording goes as it is; a
        // failed conversion's leftover is not sent.
        bool converted = false;
        const IFileInfoPtr mp3 = SoundMgr::getInstance().convertToMp3Experimental(file, nullptr, &converted);
        if (converted)
            file = mp3;
        else if (mp3)
            QFile::remove(mp3->FullName());
    }
    return file && attachPath(mail, file->FullName(), attachedNameOf(file));
}

bool EmailWrapper::attachFile(IMailItem* mail, const IFileInfoPtr& file, const QString& displayName)
{
    return mail && file && attachPath(mail, file->FullName(), displayName);
}

bool EmailWrapper::attachImage(IMailItem* mail, const IFileInfoPtr& image, const QString& displayName)
{
    return attachFile(mail, image, displayName);
}

void EmailWrapper::attachImages(IMailItem* mail, const std::vector<IFileInfoPtr>& images)
{
    if (!mail || images.empty())
        return;
    const QString folder = newImageFolder();
    ImageShrinker shrinker;
    for (const IFileInfoPtr& image : images)
        if (image)
            attachShrunk(mail, shrinker, folder, image);
}

IFileInfoPtr EmailWrapper::saveAttachmentCopy(IMailAttachment* attachment)
{
    ComBstr sent;
    if (!attachment || FAILED(attachment->get_FileName(sent.out())))
        return nullptr;
    const QString attachedName = qstringOf(sent.get());
    QString name = QFileInfo(QString(attachedName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (name == QLatin1String("..") || name == QLatin1String(".") || name.trimmed().isEmpty())
        name = QStringLiteral("attachment");
    IFileInfoPtr copy;
    try {
        copy = SystemInfo::getTemporaryFile(outlookWorkingSubFolder(), name);
    } catch (const std::exception& error) {
        // One attachment that cannot be copied leaves the mail's others readable.
        log()->warn(QStringLiteral("Cannot copy the attachment ") + attachedName + QStringLiteral(": ")
            + QString::fromUtf8(error.what()));
        return nullptr;
    }
    if (FAILED(attachment->SaveAsFile(bstr(copy->FullName()).get()))) {
        copy->deleteFile();
        return nullptr;
    }
    attachedNames().insert(copy->FullName(), attachedName);
    return copy;
}

bool EmailWrapper::extractAttachments(IMailItem* mail, IPlaylist* host, SoundTrackFactory* factory)
{
    if (!mail || !host || !factory)
        return false;
    host->clear();
    SoundTrackList found;
    for (const Attached& each : attachedTo(attachmentsOf(mail).get())) {
        const bool audio = isAudioAttachmentName(each.name);
        if (!audio && !isImageFile(FileInfo::create(each.name)))
            continue;
        const IFileInfoPtr copy = saveAttachmentCopy(each.attachment.get());
        if (!copy)
            continue;
        if (audio) {
            if (found.Count() == 1 && !found.getItem(0)->getClassification())
                found.getItem(0)->setClassification(copy); // the sound made for photos before it
            else
                found.Add(factory->newSoundTrack(TGlob {}, copy, nullptr));
            continue;
        }
        if (found.Count() == 0)
            found.Add(factory->newSoundTrack(TGlob {}, nullptr, nullptr));
        const ISoundTrackPtr first = found.getItem(0);
        if (!dynamic_cast<SoundImageAttachment*>(first->getAttachment()))
            first->setAttachment(std::make_unique<SoundImageAttachment>());
        static_cast<SoundImageAttachment*>(first->getAttachment())->addImage(copy);
    }
    host->addAll(found, true);
    return host->Count() > 0;
}

bool EmailWrapper::checkSoundAttachments(IMailItem* mail)
{
    for (const Attached& each : attachedTo(attachmentsOf(mail).get()))
        if (isAudioAttachmentName(each.name))
            return true;
    return false;
}

bool EmailWrapper::attachmentExists(IMailAttachments* attachments, const QString& fileName)
{
    for (const Attached& each : attachedTo(attachments))
        if (each.name == fileName)
            return true;
    return false;
}

void EmailWrapper::deleteAttachment(IMailItem* mail, const IFileInfoPtr& attach)
{
    if (!mail || !attach)
        return;
    const std::vector<Attached> attached = attachedTo(attachmentsOf(mail).get());
    const QString name = attachedNameOf(attach);
    for (auto each = attached.rbegin(); each != attached.rend(); ++each)
        if (each->name == name)
            return deleteLogged(*each);
}

void EmailWrapper::deleteAudioAttachment(IMailItem* mail, int sequenceNo, int audioMessageCount)
{
    const std::vector<Attached> attached = attachedTo(attachmentsOf(mail).get());
    int countDown = audioMessageCount - sequenceNo;
    for (auto each = attached.rbegin(); each != attached.rend(); ++each) {
        if (!isAudioAttachmentName(each->name))
            continue;
        if (countDown == 0)
            return deleteLogged(*each);
        --countDown;
    }
}

bool EmailWrapper::updateAttachedFile(
    IMailItem* mail, const IFileInfoPtr& target, qint64 originalLength, bool updateElseDelete)
{
    if (!mail || !target)
        return false;
    const std::vector<Attached> attached = attachedTo(attachmentsOf(mail).get());
    // A photo is attached as its shrunk copy, under its mailed name.
    const bool image = isImageFile(target);
    const QString name = image ? mailedImageName(target->Name()) : target->Name();
    auto replace = [&](const Attached& each) {
        deleteLogged(each);
        if (!updateElseDelete)
            return true;
        if (image) {
            ImageShrinker shrinker;
            return attachShrunk(mail, shrinker, newImageFolder(), target);
        }
        return attachPath(mail, target->FullName(), name);
    };
    for (const Attached& each : attached)
        if (each.name == name)
            return replace(each);
    // The file was renamed since it was attached: the attachment of the same kind and length is
    // its older state. Only the first such one is: another may be a different recording that
    // happens to be as long, and must stay.
    const QString extension = QFileInfo(name).suffix();
    for (const Attached& each : attached) {
        if (name.isEmpty() || !each.name.startsWith(name.front())
            || QFileInfo(each.name).suffix() != extension)
            continue;
        const IFileInfoPtr copy = saveAttachmentCopy(each.attachment.get());
        const bool same = copy && copy->Length() == originalLength;
        if (copy)
            deleteCopy(copy);
        if (same)
            return replace(each);
    }
    return false;
}

QString EmailWrapper::getSubject(IMailItem* mail)
{
    ComBstr subject;
    if (!mail || FAILED(mail->get_Subject(subject.out())))
        return {};
    return qstringOf(subject.get());
}

bool EmailWrapper::isMailItemEditable(IMailItem* mail)
{
    VARIANT_BOOL sent = VARIANT_TRUE;
    return mail && SUCCEEDED(mail->get_Sent(&sent)) && sent == VARIANT_FALSE;
}

} // namespace tellora::addin
