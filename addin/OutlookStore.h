#pragma once

#include "platform/office/om/MailInterfaces.h"
#include "platform/office/om/OfficeInterfaces.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrackFactory.h"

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
class OutlookStore : public SoundStore {
public:
    // The mail a finished take goes into; the active inspector's by default.
    using MailSource = std::function<platform::com::ComPtr<IMailItem>()>;
    // Where the mail program's application object is found; the running module's by default.
    using ApplicationSource = std::function<IOfficeApplication*()>;
    explicit OutlookStore(MailSource mail = {}, ApplicationSource application = {});

    void save(const ISoundTrackPtr& sound) override;
    // The metadata into the sound's file; then, unless dontUpdate, its attachment in the mail is
    // replaced by the file as it is now.
    void saveHeader(const ISoundTrackPtr& sound, bool dontUpdate) override;
    // Deletes the sound's working copy; errors are ignored.
    void close(const ISoundTrackPtr& sound) override;

    platform::com::ComPtr<IMailItem> targetMail() const;
    IOfficeApplication* application() const;

private:
    // A sound whose photos are packed as a movie travels as "movie.swf", built on a worker.
    void startFlashMovie(const platform::com::ComPtr<IMailItem>& mail, const ISoundTrackPtr& sound);
    static void onFlashMovieReady(FlashWorker* worker, const platform::com::ComPtr<IMailItem>& mail,
        const ApplicationSource& application);
    static IOfficeApplication* applicationOf(const ApplicationSource& source);
    static void reportRefusal(IOfficeApplication* application, IMailItem* mail);

    MailSource fMail;
    ApplicationSource fApplication;
};

// Mail sounds over an OutlookStore.
class OutlookFactory : public SoundTrackFactory {
public:
    explicit OutlookFactory(
        OutlookStore::MailSource mail = {}, OutlookStore::ApplicationSource application = {});
    QString className() const override { return QStringLiteral("OutlookFactory"); }
};

} // namespace tellora::addin
