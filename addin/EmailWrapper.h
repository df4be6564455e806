#pragma once

#include "common/IFileInfo.h"
#include "platform/office/om/MailInterfaces.h"
#include "sounds/IPlaylist.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundTrackFactory.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tellora::addin {

// The working sub-folder of the mail program's sounds in this process ("Tellora/Outlook/<pid>"):
// received attachments and takes, emptied when the process ends.
QString outlookWorkingSubFolder();

// The attachment work on a mail that the mail program's playlists and store share. Every
// function takes the mail as the mail program hands it over; without a mail it does nothing and
// answers false (or an empty text). Attachments are added by value, in front of the others; an
// attachment replaced stands where the one it replaces stood.
//
// Each file the add-in reads from a mail or attaches to it stands for one attachment (see
// AttachedFiles): editing or deleting the file's attachment edits that one, and no other of the
// same name.
class EmailWrapper {
public:
    // ".zav.wma", ".zav.mp3", ".wma" or ".mp3", in any case.
    static bool isAudioAttachmentName(const QString& name);

    // The sound's file, converted to MP3 first when "email" prefers MP3 and it is no ".mp3"
    // file (the extension compared as it stands), under its own name, at place (from 1); a working
    // copy of an attachment goes under that attachment's name. False without a file.
    static bool attachSound(IMailItem* mail, const ISoundTrackPtr& sound, int place = 1);
    static bool attachFile(IMailItem* mail, const IFileInfoPtr& file, const QString& displayName);
    static bool attachImage(IMailItem* mail, const IFileInfoPtr& image, const QString& displayName);
    // Each image under its own name.
    static void attachImages(IMailItem* mail, const std::vector<IFileInfoPtr>& images);

    // An attachment's bytes in a new working file of outlookWorkingSubFolder, which stands for the
    // attachment at place (from 1; 0 when not known). The name comes from the sender: only its
    // last part is used, so the copy stays in that folder whatever it says. Null when the copy
    // cannot be made (logged): a mail's other attachments stay readable.
    static IFileInfoPtr saveAttachmentCopy(IMailAttachment* attachment, int place = 0);

    // The mail's sounds into host (cleared first): each audio attachment a sound on factory over a
    // working copy; the photos all go to the first sound (a sound without file is made for photos
    // that come before any recording, and takes the first recording). A picture the HTML body
    // shows (see showsInBody) is the body's own and no photo. True when host holds a sound then.
    static bool extractAttachments(IMailItem* mail, IPlaylist* host, SoundTrackFactory* factory);
    // Whether the body shows the attachment: a part of the HTML body's multipart/related, however
    // the HTML names it, or one carrying a Content-ID that html names by "cid:" (escaped or not).
    static bool showsInBody(IMailAttachment* attachment, const QString& html);

    static bool checkSoundAttachments(IMailItem* mail);
    // The add-in's files (see AttachedFiles) whose attachment the mail holds now, with the name
    // and bytes it had when the file was read or attached.
    static QStringList filesHeldBy(IMailItem* mail);
    static bool attachmentExists(IMailAttachments* attachments, const QString& fileName);
    // What became of a change the add-in asked the mail program to make to an attachment.
    enum class Outcome {
        Done,
        Gone, // the attachment the file stood for is no longer in the mail: nothing changed
        Refused, // the mail program did not take the new attachment or keeps the old one: the old one
                 // stays, alone
        Kept, // the mail program keeps the attachment that was to go: the mail holds it still
        BothKept, // the mail program keeps the old attachment and the new one it was replaced with
        Signed, // the mail is signed as a whole: nothing was changed, so its signature still holds
        Encrypted, // the mail is encrypted as a whole: nothing was changed, nothing put beside it
    };
    // Signed or Encrypted when the mail is signed or encrypted as a whole (its class says so),
    // else Done: the add-in changes nothing inside a signed or encrypted mail, on every road.
    static Outcome sealOf(IMailItem* mail);
    struct Change {
        Outcome outcome = Outcome::Refused;
        QString name; // BothKept: the name both attachments carry
        int newPlace = 0; // BothKept: where the new one stands (from 1)
        int oldPlace = 0; // BothKept: where the old one stands
    };

    // Each change below leaves a signed or encrypted mail as it is and answers sealOf's outcome.
    //
    // The attachment the file stands for; for a file the add-in neither read nor attached, the
    // only one named as the file (case counts). The place (from 1) it stood at; 0 when the mail
    // holds no such attachment or the mail program keeps it.
    static int deleteAttachment(IMailItem* mail, const IFileInfoPtr& attach);
    // The audio attachment at place sequenceNo (from 1) among the mail's audioMessageCount ones:
    // Done, Gone without one there, Kept when the mail program keeps it.
    static Outcome deleteAudioAttachment(IMailItem* mail, int sequenceNo, int audioMessageCount);
    // The attachment of a sound of the mail's playlist, whose file is file (may be null): the one
    // the file stands for, else the audio attachment at sequenceNo of audioMessageCount.
    static Outcome deleteSoundAttachment(
        IMailItem* mail, const IFileInfoPtr& file, int sequenceNo, int audioMessageCount);
    // Replaces (updateElseDelete) or removes the attachment target stands for (as deleteAttachment
    // finds it); the replacement stands where it stood, and the old one goes only once the
    // replacement is in. A refused add leaves the old one, and so does a refused delete, the
    // replacement then taken out again; when the mail program keeps that one too, the mail holds
    // both (BothKept says where each stands).
    static Change changeAttachedFile(IMailItem* mail, const IFileInfoPtr& target, bool updateElseDelete);
    // changeAttachedFile; true when it was Done.
    static bool updateAttachedFile(IMailItem* mail, const IFileInfoPtr& target, bool updateElseDelete);

    // The sound's file as it is now (as attachSound sends it) in place of the attachment attached
    // stands for (as deleteAttachment finds it), put in before the old one goes, as
    // changeAttachedFile replaces. A file that never reached the mail is attached now.
    static Change replaceSoundAttachment(
        IMailItem* mail, const IFileInfoPtr& attached, const ISoundTrackPtr& sound);

    static QString getSubject(IMailItem* mail);
    // Not sent yet.
    static bool isMailItemEditable(IMailItem* mail);
};

} // namespace tellora::addin
