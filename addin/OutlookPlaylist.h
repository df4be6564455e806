#pragma once

#include "addin/IOutlookPlayList.h"
#include "addin/MailRefusal.h"
#include "addin/OutlookStore.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/SoundTrackFactory.h"

namespace tellora::addin {

// What the playlists of the mail program share: their mail's recordings read into sounds when
// they are made, the mail titles, and the attachment work on their mail.
class OutlookPlaylist : public AbstractPlaylist, public IOutlookPlayList {
public:
    QString getModuleTitle() override { return QStringLiteral("Outlook"); }
    ITitleRendererPtr getTitleRenderer() override;
    // Sending is the mail program's own: the user is told so; false.
    bool sendViaEmail() override;
    bool updateAttachedFile(const IFileInfoPtr& target, qint64 fileLength, bool updateElseDelete) override;
    void addImages(const std::vector<IFileInfoPtr>& imageFiles) override;

protected:
    // factory makes the sounds (its store attaches finished takes).
    explicit OutlookPlaylist(SoundTrackFactory* factory);
    // The mail's recordings and photos into the list; auto-play off, recording on.
    void readMail();
    // The mail this playlist's sounds belong to, as the store asks for it when a take or title of
    // one is stored (null once that mail is no longer open), whatever the playlist shows then; none
    // when the recorder window's mail is theirs.
    virtual OutlookStore::MailSource ownMail() = 0;
    // The sound's take and titles go into this playlist's mail.
    void claim(const ISoundTrackPtr& sound);
    // MailRefusal::tell over this playlist's mail program.
    bool tellUser(const EmailWrapper::Change& change, MailRefusal::Subject subject, IMailItem* mail);

    SoundTrackFactory* fFactory;
};

} // namespace tellora::addin
