#pragma once

#include "common/IFileInfo.h"
#include "platform/office/om/MailInterfaces.h"
#include "sounds/IPlaylist.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundTrackFactory.h"

#include <QString>
#include <vector>

namespace tellora::addin {

// The working sub-folder of the mail program's sounds in this process ("Tellora/Outlook/<pid>"):
// received attachments and takes, emptied when the process ends.
QString outlookWorkingSubFolder();

// The attachment work on a mail that the mail program's playlists and store share. Every
// function takes the mail as the mail program hands it over; without a mail it does nothing and
// answers false (or an empty text). Attachments are added by value, in front of the others.
class EmailWrapper {
public:
    // ".zav.wma", ".zav.mp3", ".wma" or ".mp3", in any case.
    static bool isAudioAttachmentName(const QString& name);

    // The sound's file, converted to MP3 first when "email" prefers MP3 and it is no ".mp3"
    // file (the extension compared as it stands), under its own name; a working copy of an
    // attachment goes under that attachment's name. False without a file.
    static bool attachSound(IMailItem* mail, const ISoundTrackPtr& sound);
    static bool attachFile(IMailItem* mail, const IFileInfoPtr& file, const QString& displayName);
    static bool attachImage(IMailItem* mail, const IFileInfoPtr& image, const QString& displayName);
    // Each image under its own name.
    static void attachImages(IMailItem* mail, const std::vector<IFileInfoPtr>& images);

    // An attachment's bytes in a new working file of outlookWorkingSubFolder. The name comes from the
    // sender: only its last part is used, so the copy stays in that folder whatever it says.
    // Null when the copy cannot be made (logged): a mail's other attachments stay readable.
    static IFileInfoPtr saveAttachmentCopy(IMailAttachment* attachment);

    // The mail's sounds into host (cleared first): each audio attachment a sound on factory over a
    // working copy; the photos all go to the first sound (a sound without file is made for photos
    // that come before any recording, and takes the first recording). True when host holds a
    // sound then.
    static bool extractAttachments(IMailItem* mail, IPlaylist* host, SoundTrackFactory* factory);

    static bool checkSoundAttachments(IMailItem* mail);
    static bool attachmentExists(IMailAttachments* attachments, const QString& fileName);
    // The last attachment named as the file (case counts); for a working copy of an attachment,
    // named as that attachment.
    static void deleteAttachment(IMailItem* mail, const IFileInfoPtr& attach);
    // The audio attachment at place sequenceNo (from 1) among the mail's audioMessageCount ones.
    static void deleteAudioAttachment(IMailItem* mail, int sequenceNo, int audioMessageCount);
    // Replaces (updateElseDelete) or removes the attachment that holds an older state of target:
    // the one of the same name, else the first of the same extension and first letter whose
    // bytes are originalLength long. True when one was found.
    static bool updateAttachedFile(
        IMailItem* mail, const IFileInfoPtr& target, qint64 originalLength, bool updateElseDelete);

    static QString getSubject(IMailItem* mail);
    // Not sent yet.
    static bool isMailItemEditable(IMailItem* mail);
};

} // namespace tellora::addin
