#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"

#include <QString>
#include <QUuid>
#include <vector>

namespace tellora {

class EmailThread;

// Mails recordings through the desktop's mail program: chooses the files of a sound (its file,
// as MP3 when mail prefers MP3, with its photos, or a Flash movie when its photos are packed as
// one), builds the mail text and starts one EmailThread per mail. No state; main thread only.
class TELLORA_WIZARDS_EXPORT EmailMgr {
public:
    EmailMgr() = delete;

    // True when the mail was started with the sound's photos; the result of sendFile when it was
    // started with the sound's file alone; false for no sound (a text-only mail is started) and
    // for a movie, whose mail follows once it is built. Throws MurmexException for a pack type
    // other than pictures or movie.
    static bool sendSound(const ISoundTrackPtr& sound, const QString& upFront);
    // One attachment, or none when attach is null. A missing attach is reported and nothing is
    // started (false).
    static bool sendFile(const IFileInfoPtr& attach, const QString& subject, const QString& body);
    // Every file that exists, in order; the missing ones are reported together and the mail goes
    // with the rest.
    static void sendMultiFiles(
        const std::vector<IFileInfoPtr>& attachments, const QString& subject, const QString& body);
    static void sendSoundWithMultiFiles(
        const ISoundTrackPtr& sound, const std::vector<IFileInfoPtr>& attachments, const QString& upFront);
    static bool sendText(const QString& subject, const QString& body);

    // upFront first; for a sound the introduction and its transcript; the about sentences; the
    // sound's skin sentence. Line breaks are CR LF.
    static QString getBodyText(const ISoundTrackPtr& sound, const QString& upFront);
    static QString getAboutSentences();
    // Empty for the null identifier; else the sentence and the show page's address of the skin,
    // as a link with asHtml.
    static QString getViewSkinSentence(const QUuid& skinId, bool asHtml);

    // "<title> (Audio message)".
    static QString subjectOf(const ISoundTrackPtr& sound);
    // The 97-character separator around a transcript.
    static QString separatorLine();

    // Hook for tests: called with each thread before it starts.
    static void setThreadObserver(std::function<void(EmailThread*)> observer);

private:
    static void startMail(const QStringList& files, const QString& subject, const QString& body);
};

} // namespace tellora
