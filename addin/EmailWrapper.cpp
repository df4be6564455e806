#include "addin/EmailWrapper.h"

#include "addin/AttachedFiles.h"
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
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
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
    return platform::office::comBstrOf(text);
}

ComPtr<IMailAttachments> attachmentsOf(IMailItem* mail)
{
    ComPtr<IMailAttachments> attachments;
    if (mail && FAILED(mail->get_Attachments(attachments.put())))
        attachments = nullptr;
    return attachments;
}

// The attachments in order, each with its name and place (from 1); empty when the mail program
// refuses.
struct Attached {
    ComPtr<IMailAttachment> attachment;
    QString name;
    int place = 0;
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
        each.place = int(i);
        found.push_back(std::move(each));
    }
    return found;
}

// A digest of an attachment's bytes, read through a working file of its own; empty when they
// cannot be read.
QByteArray digestOfAttachment(IMailAttachment* attachment)
{
    IFileInfoPtr copy;
    try {
        copy = SystemInfo::getTemporaryFile(outlookWorkingSubFolder(), QStringLiteral("attachment"));
    } catch (const std::exception& error) {
        log()->warn(QStringLiteral("Cannot read an attachment: ") + QString::fromUtf8(error.what()));
        return {};
    }
    const QByteArray digest = SUCCEEDED(attachment->SaveAsFile(bstr(copy->FullName()).get()))
        ? AttachedFiles::digestOf(copy->FullName())
        : QByteArray();
    copy->deleteFile();
    return digest;
}

// The digests of a mail's attachments (listed by attachedTo), each read when first asked.
class Digests {
public:
    explicit Digests(const std::vector<Attached>& attached)
        : fAttached(attached)
    {
    }
    QByteArray at(int place)
    {
        auto found = fRead.find(place);
        if (found == fRead.end())
            found
                = fRead.emplace(place, digestOfAttachment(fAttached[std::size_t(place - 1)].attachment.get()))
                      .first;
        return found->second;
    }
    // Whether the attachment at place carries the identity's name and bytes. Bytes that could not
    // be read, then or now, match nothing.
    bool holds(const AttachmentIdentity& identity, int place)
    {
        return place >= 1 && place <= int(fAttached.size()) && !identity.digest.isEmpty()
            && fAttached[std::size_t(place - 1)].name == identity.name && at(place) == identity.digest;
    }

private:
    const std::vector<Attached>& fAttached;
    std::map<int, QByteArray> fRead;
};

// The add-in's files that stand for an attachment of this mail, by its place: those whose
// remembered attachment is still where they remember it, with its name and bytes.
std::multimap<int, QString> claimedPlaces(Digests& digests)
{
    std::multimap<int, QString> claimed;
    for (const auto& [path, identity] : AttachedFiles::all())
        if (digests.holds(identity, identity.place))
            claimed.emplace(identity.place, path);
    return claimed;
}

// Keeps the places the add-in's files remember current across a change the add-in makes to the
// mail: the files that stood for an attachment before it (claimedPlaces) move with their
// attachments, by step from place from on. (The mail program's own changes are not followed: a
// file whose attachment moved there is found by its name and bytes where no other file stands.)
void moveClaims(const std::multimap<int, QString>& claimed, int from, int step)
{
    for (const auto& [place, path] : claimed) {
        std::optional<AttachmentIdentity> identity = AttachedFiles::identityOf(path);
        if (place < from || !identity || identity->place != place)
            continue;
        identity->place = place + step;
        AttachedFiles::remember(path, *identity);
    }
}

std::multimap<int, QString> claimedIn(IMailItem* mail)
{
    const std::vector<Attached> attached = attachedTo(attachmentsOf(mail).get());
    Digests digests(attached);
    return claimedPlaces(digests);
}

// Attaches the file at source under name, standing at place (from 1; the first attachment from
// there on moves behind it), as the attachment the add-in's file kept stands for: a take and the
// MP3 it went as, a photo and its shrunk copy, or the same file.
bool attachPath(IMailItem* mail, const QString& source, const QString& name, int place, const QString& kept)
{
    const ComPtr<IMailAttachments> attachments = attachmentsOf(mail);
    if (!attachments)
        return false;
    const std::multimap<int, QString> claimed = claimedIn(mail);
    ComPtr<IMailAttachment> added;
    if (FAILED(attachments->Add(bstr(source).get(), olByValue, place, bstr(name).get(), added.put())))
        return false;
    moveClaims(claimed, place, 1);
    AttachedFiles::remember(kept, { name, AttachedFiles::digestOf(source), place });
    return true;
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

// Attaches a copy of the photo shrunk to fit the shrinker's box under name (the photo's mailed
// name), standing at place; a picture that cannot be shrunk goes as it is rather than not at all.
bool attachShrunk(IMailItem* mail, ImageShrinker& shrinker, const QString& folder, const IFileInfoPtr& image,
    const QString& name, int place)
{
    const IFileInfoPtr target = FileInfo::create(folder + QLatin1Char('/') + mailedImageName(image->Name()));
    try {
        shrinker.shrink(image, target);
    } catch (const std::exception& error) {
        log()->warn(QStringLiteral("Cannot shrink ") + image->FullName() + QStringLiteral(": ")
            + QString::fromUtf8(error.what()));
        return attachPath(mail, image->FullName(), name, place, image->FullName());
    }
    return attachPath(mail, target->FullName(), name, place, image->FullName());
}

// The name the file goes into the mail under: the name of the attachment it stands for, else its
// own (a working copy's own name can differ from its attachment's: a number when the working
// folder held that name already, a stem cut to the file system's length).
QString attachedNameOf(const IFileInfoPtr& file)
{
    const std::optional<AttachmentIdentity> identity = AttachedFiles::identityOf(file->FullName());
    return identity ? identity->name : file->Name();
}

// The attachment a file of the add-in stands for. A file the add-in read or attached is found by
// its name and bytes as they were then: at its place, else the nearest to it that no other file of
// the add-in stands for. A file it knows nothing of, by the name it would be mailed under when
// exactly one attachment carries it. None when the mail no longer holds it.
std::optional<Attached> attachmentFor(IMailItem* mail, const IFileInfoPtr& file)
{
    const std::vector<Attached> attached = attachedTo(attachmentsOf(mail).get());
    const std::optional<AttachmentIdentity> identity = AttachedFiles::identityOf(file->FullName());
    std::optional<Attached> found;
    if (!identity) {
        const QString name = isImageFile(file) ? mailedImageName(file->Name()) : file->Name();
        for (const Attached& each : attached) {
            if (each.name != name)
                continue;
            if (found)
                return std::nullopt; // which of them the file is, nothing tells
            found = each;
        }
        return found;
    }
    Digests digests(attached);
    if (digests.holds(*identity, identity->place))
        return attached[std::size_t(identity->place - 1)];
    const std::multimap<int, QString> claimed = claimedPlaces(digests);
    for (const Attached& each : attached) {
        const auto [from, to] = claimed.equal_range(each.place);
        const bool another
            = std::any_of(from, to, [&](const auto& other) { return other.second != file->FullName(); });
        if (another || !digests.holds(*identity, each.place))
            continue;
        if (!found || std::abs(each.place - identity->place) < std::abs(found->place - identity->place))
            found = each;
    }
    return found;
}

// Takes the attachment out of the mail; false when the mail program refuses, which leaves it there.
bool deleteLogged(IMailItem* mail, const Attached& each)
{
    log()->info(QStringLiteral("Deleting attachment ") + each.name);
    const std::multimap<int, QString> claimed = claimedIn(mail);
    if (FAILED(each.attachment->Delete())) {
        log()->warn(QStringLiteral("The mail program keeps the attachment ") + each.name);
        return false;
    }
    moveClaims(claimed, each.place + 1, -1);
    return true;
}

// Puts the replacement of old into the mail (add, at old's place) and only then takes old out, so
// that a replacement the mail program refuses (an unreadable file, a full disk) leaves old where it
// stood. When old cannot be taken out (the mail program refuses its delete), the replacement goes
// again, so the mail does not carry both, and the file kept stands for old again; when the mail
// program keeps the replacement too, the mail holds both and the change says where each stands.
EmailWrapper::Change replaceAttached(
    IMailItem* mail, const Attached& old, const QString& kept, const std::function<bool(int place)>& add)
{
    using Outcome = EmailWrapper::Outcome;
    const QByteArray oldDigest = digestOfAttachment(old.attachment.get());
    const std::optional<AttachmentIdentity> keptBefore = AttachedFiles::identityOf(kept);
    if (!add(old.place))
        return { Outcome::Refused };
    // The replacement stands in front of old, unless the mail program put it behind (old stands
    // inside the body's related part, which no attachment joins): old is found by its name and
    // bytes there.
    const std::vector<Attached> now = attachedTo(attachmentsOf(mail).get());
    int oldNow = old.place + 1;
    for (const int place : { old.place + 1, old.place }) {
        if (place < 1 || place > int(now.size()))
            continue;
        const Attached& each = now[std::size_t(place - 1)];
        if (each.name == old.name && !oldDigest.isEmpty()
            && digestOfAttachment(each.attachment.get()) == oldDigest) {
            if (deleteLogged(mail, each))
                return { Outcome::Done };
            oldNow = place;
            break;
        }
    }
    const std::optional<Attached> added = attachmentFor(mail, FileInfo::create(kept));
    if (added && deleteLogged(mail, *added)) {
        if (keptBefore)
            AttachedFiles::remember(kept, *keptBefore);
        else
            AttachedFiles::forget(kept);
        return { Outcome::Refused };
    }
    log()->warn(QStringLiteral("The mail program keeps the attachment ") + old.name
        + QStringLiteral(" and its replacement"));
    const int addedAt = added ? added->place : old.place;
    return { Outcome::BothKept, old.name, addedAt, oldNow == addedAt ? old.place + 1 : oldNow };
}

// Takes the attachment found out of the mail: Gone without one, Kept when the mail program keeps it.
EmailWrapper::Outcome removeFound(IMailItem* mail, const std::optional<Attached>& found)
{
    if (!found)
        return EmailWrapper::Outcome::Gone;
    return deleteLogged(mail, *found) ? EmailWrapper::Outcome::Done : EmailWrapper::Outcome::Kept;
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

bool EmailWrapper::attachSound(IMailItem* mail, const ISoundTrackPtr& sound, int place)
{
    if (!mail || !sound)
        return false;
    const IFileInfoPtr kept = sound->getClassification();
    IFileInfoPtr file = kept;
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
    return file && attachPath(mail, file->FullName(), attachedNameOf(file), place, kept->FullName());
}

bool EmailWrapper::attachFile(IMailItem* mail, const IFileInfoPtr& file, const QString& displayName)
{
    return mail && file && attachPath(mail, file->FullName(), displayName, 1, file->FullName());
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
            attachShrunk(mail, shrinker, folder, image, mailedImageName(image->Name()), 1);
}

IFileInfoPtr EmailWrapper::saveAttachmentCopy(IMailAttachment* attachment, int place)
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
    AttachedFiles::remember(
        copy->FullName(), { attachedName, AttachedFiles::digestOf(copy->FullName()), place });
    return copy;
}

bool EmailWrapper::extractAttachments(IMailItem* mail, IPlaylist* host, SoundTrackFactory* factory)
{
    if (!mail || !host || !factory)
        return false;
    host->clear();
    SoundTrackList found;
    ComBstr body;
    const QString html = SUCCEEDED(mail->get_HTMLBody(body.out())) ? qstringOf(body.get()) : QString();
    for (const Attached& each : attachedTo(attachmentsOf(mail).get())) {
        const bool audio = isAudioAttachmentName(each.name);
        if (!audio && (!isImageFile(FileInfo::create(each.name)) || showsInBody(each.attachment.get(), html)))
            continue;
        const IFileInfoPtr copy = saveAttachmentCopy(each.attachment.get(), each.place);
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

QStringList EmailWrapper::filesHeldBy(IMailItem* mail)
{
    QStringList held;
    const std::vector<Attached> attached = attachedTo(attachmentsOf(mail).get());
    Digests digests(attached);
    for (const auto& [path, identity] : AttachedFiles::all())
        for (const Attached& each : attached)
            if (digests.holds(identity, each.place)) {
                held << path;
                break;
            }
    return held;
}

bool EmailWrapper::attachmentExists(IMailAttachments* attachments, const QString& fileName)
{
    for (const Attached& each : attachedTo(attachments))
        if (each.name == fileName)
            return true;
    return false;
}

int EmailWrapper::deleteAttachment(IMailItem* mail, const IFileInfoPtr& attach)
{
    if (!mail || !attach || sealOf(mail) != Outcome::Done)
        return 0;
    const std::optional<Attached> found = attachmentFor(mail, attach);
    if (!found || !deleteLogged(mail, *found))
        return 0;
    return found->place;
}

EmailWrapper::Outcome EmailWrapper::sealOf(IMailItem* mail)
{
    ComBstr written;
    if (!mail || FAILED(mail->get_MessageClass(written.out())))
        return Outcome::Done;
    const QString messageClass = qstringOf(written.get());
    for (const char16_t* signedClass : { kMailClassSmimeSigned, kMailClassPgpSigned })
        if (messageClass.compare(QString::fromUtf16(signedClass), Qt::CaseInsensitive) == 0)
            return Outcome::Signed;
    for (const char16_t* encryptedClass : { kMailClassSmimeEncrypted, kMailClassPgpEncrypted })
        if (messageClass.compare(QString::fromUtf16(encryptedClass), Qt::CaseInsensitive) == 0)
            return Outcome::Encrypted;
    return Outcome::Done;
}

EmailWrapper::Outcome EmailWrapper::deleteSoundAttachment(
    IMailItem* mail, const IFileInfoPtr& file, int sequenceNo, int audioMessageCount)
{
    if (const Outcome sealed = sealOf(mail); sealed != Outcome::Done)
        return sealed;
    if (file && AttachedFiles::identityOf(file->FullName()))
        return mail ? removeFound(mail, attachmentFor(mail, file)) : Outcome::Gone;
    return deleteAudioAttachment(mail, sequenceNo, audioMessageCount);
}

EmailWrapper::Outcome EmailWrapper::deleteAudioAttachment(
    IMailItem* mail, int sequenceNo, int audioMessageCount)
{
    if (const Outcome sealed = sealOf(mail); sealed != Outcome::Done)
        return sealed;
    const std::vector<Attached> attached = attachedTo(attachmentsOf(mail).get());
    int countDown = audioMessageCount - sequenceNo;
    for (auto each = attached.rbegin(); each != attached.rend(); ++each) {
        if (!isAudioAttachmentName(each->name))
            continue;
        if (countDown == 0)
            return removeFound(mail, *each);
        --countDown;
    }
    return Outcome::Gone;
}

EmailWrapper::Change EmailWrapper::replaceSoundAttachment(
    IMailItem* mail, const IFileInfoPtr& attached, const ISoundTrackPtr& sound)
{
    if (!mail || !attached || !sound)
        return { Outcome::Refused };
    if (const Outcome sealed = sealOf(mail); sealed != Outcome::Done)
        return { sealed };
    if (const std::optional<Attached> found = attachmentFor(mail, attached))
        // attachSound remembers the new attachment for the sound's file as it is now.
        return replaceAttached(mail, *found,
            sound->getClassification() ? sound->getClassification()->FullName() : attached->FullName(),
            [&](int place) { return attachSound(mail, sound, place); });
    // A recording the mail never took (the mail program refused it) goes in now; one whose
    // attachment the user removed or replaced since is not put back over the user's choice.
    if (AttachedFiles::identityOf(attached->FullName()))
        return { Outcome::Gone };
    return { attachSound(mail, sound) ? Outcome::Done : Outcome::Refused };
}

bool EmailWrapper::updateAttachedFile(IMailItem* mail, const IFileInfoPtr& target, bool updateElseDelete)
{
    return changeAttachedFile(mail, target, updateElseDelete).outcome == Outcome::Done;
}

EmailWrapper::Change EmailWrapper::changeAttachedFile(
    IMailItem* mail, const IFileInfoPtr& target, bool updateElseDelete)
{
    if (!mail || !target)
        return { Outcome::Gone };
    if (const Outcome sealed = sealOf(mail); sealed != Outcome::Done)
        return { sealed };
    const std::optional<Attached> found = attachmentFor(mail, target);
    if (!found)
        return { Outcome::Gone };
    if (!updateElseDelete) {
        const Outcome removed = removeFound(mail, found);
        if (removed == Outcome::Done)
            AttachedFiles::forget(target->FullName());
        return { removed };
    }
    // The file goes under the name of the attachment it replaces; a photo as its shrunk copy,
    // under its mailed name.
    return replaceAttached(mail, *found, target->FullName(), [&](int place) {
        if (isImageFile(target)) {
            ImageShrinker shrinker;
            return attachShrunk(
                mail, shrinker, newImageFolder(), target, mailedImageName(found->name), place);
        }
        return attachPath(mail, target->FullName(), found->name, place, target->FullName());
    });
}

QString EmailWrapper::getSubject(IMailItem* mail)
{
    ComBstr subject;
    if (!mail || FAILED(mail->get_Subject(subject.out())))
        return {};
    return qstringOf(subject.get());
}

bool EmailWrapper::showsInBody(IMailAttachment* attachment, const QString& html)
{
    if (!attachment)
        return false;
    VARIANT_BOOL hidden = VARIANT_FALSE;
    if (SUCCEEDED(attachment->get_Hidden(&hidden)) && hidden != VARIANT_FALSE)
        return true;
    ComBstr id;
    if (FAILED(attachment->get_ContentId(id.out())))
        return false;
    const QString cid = QStringLiteral("cid:") + qstringOf(id.get());
    // The HTML may name the id with its characters escaped, as in any URL ("logo%401" for "logo@1").
    return cid.size() > 4
        && (html.contains(cid, Qt::CaseInsensitive)
            || QUrl::fromPercentEncoding(html.toUtf8()).contains(cid, Qt::CaseInsensitive));
}

bool EmailWrapper::isMailItemEditable(IMailItem* mail)
{
    VARIANT_BOOL sent = VARIANT_TRUE;
    return mail && SUCCEEDED(mail->get_Sent(&sent)) && sent == VARIANT_FALSE;
}

} // namespace tellora::addin
