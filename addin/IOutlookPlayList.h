#pragma once

#include "common/IFileInfo.h"
#include "platform/office/om/MailInterfaces.h"
#include "sounds/IPlaylist.h"

#include <vector>

namespace tellora::addin {

// What the control window asks of a playlist of the mail program about its mail.
class IOutlookPlayList : public virtual IPlaylist {
public:
    // The explorer's playlist (the selected mail) rather than an inspector's (the open mail).
    virtual bool isExplorer() = 0;
    // Whether inspectorOrExplorer is the window this playlist was made over.
    virtual bool sameBase(IUnknown* inspectorOrExplorer) = 0;
    // The playlist's mail; null when its item is no mail or the mail program fails.
    virtual platform::com::ComPtr<IMailItem> getActiveMailItem() = 0;
    // Replaces (updateElseDelete) or removes the attachment target stands for and tells the user
    // when the mail program did not do so as asked (a beep when the mail no longer holds it). False
    // when the window is to keep what it would have removed: the mail program keeps it.
    virtual bool updateAttachedFile(const IFileInfoPtr& target, qint64 fileLength, bool updateElseDelete) = 0;
    virtual void addImages(const std::vector<IFileInfoPtr>& imageFiles) = 0;
    virtual void newEmptySoundTrack() = 0;
};

} // namespace tellora::addin
