#pragma once

#include "platform/office/om/MailInterfaces.h"
#include "platform/office/om/OfficeInterfaces.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrackFactory.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

namespace tellora {
class FlashWorker;
}

namespace tellora::addin {

// The store behind every mail-program sound: a finished recording becomes an attachment of the
// mail being written, and the first one also puts the notice into its body and the mark after its
// subject. A sound whose photos are packed as a movie goes as "movie.swf", built on a worker that
// carries its mail. When the mail program refuses (a security policy, or the word processor as
// mail editor of an old version), the user is told why and the recording stays a file.
//
// A take and a title go into the mail of the playlist the sound belongs to (the recorder window's
// when the take started), whatever mail is in front when the take ends. When that mail was closed
// meanwhile, the take goes into no other: it is kept in the voice-message folder and the user is
// told where.
class OutlookStore : public SoundStore {
public:
    // A mail asked for when a take or title is stored; null when there is none (any more).
    using MailSource = std::function<platform::com::ComPtr<IMailItem>()>;
    // Where the mail program's application object is found; the running module's by default.
    using ApplicationSource = std::function<IOfficeApplication*()>;
    // mail: the mail of sounds no playlist claimed; the recorder window's, else the active
    // inspector's, by default.
    explicit OutlookStore(MailSource mail = {}, ApplicationSource application = {});

    void save(const ISoundTrackPtr& sound) override;
    // The metadata into the sound's file; then, unless dontUpdate, its attachment in the mail is
    // replaced by the file as it is now.
    void saveHeader(const ISoundTrackPtr& sound, bool dontUpdate) override;
    // Deletes the sound's working copy; errors are ignored.
    void close(const ISoundTrackPtr& sound) override;

    // The sound with that file belongs to the mail mail gives (its playlist's), until the sound
    // is closed. writtenAtOnce: no window asks about that mail before the program ends (the
    // explorer's selected mail), so a title changed in it is written to its file at once.
    void claim(const QString& file, MailSource mail, bool writtenAtOnce = false);

    // The mail the sound's take or title goes into: its own when a playlist claimed it (null, and
    // closed set, once that mail is no longer open), else the mail of unclaimed sounds.
    platform::com::ComPtr<IMailItem> targetMail(const ISoundTrackPtr& sound, bool* closed = nullptr) const;
    IOfficeApplication* application() const;

private:
    platform::com::ComPtr<IMailItem> mailOfFile(const QString& file, bool* closed) const;
    // A sound whose photos are packed as a movie travels as "movie.swf", built on a worker.
    void startFlashMovie(const platform::com::ComPtr<IMailItem>& mail, const ISoundTrackPtr& sound);
    static void onFlashMovieReady(FlashWorker* worker, const platform::com::ComPtr<IMailItem>& mail,
        const ApplicationSource& application);
    static IOfficeApplication* applicationOf(const ApplicationSource& source);

    MailSource fMail;
    ApplicationSource fApplication;
    QHash<QString, MailSource> fClaims; // by the sound's file
    QSet<QString> fWrittenAtOnce; // the claimed files whose mail is written at once
};

// Mail sounds over an OutlookStore.
class OutlookFactory : public SoundTrackFactory {
public:
    explicit OutlookFactory(
        OutlookStore::MailSource mail = {}, OutlookStore::ApplicationSource application = {});
    QString className() const override { return QStringLiteral("OutlookFactory"); }
};

} // namespace tellora::addin
