#pragma once

#include "addin/OutlookPlaylist.h"
#include "platform/office/om/OfficeInterfaces.h"

namespace tellora::addin {

// The control window's playlist of the mail selected in the mail program's explorer: its
// recordings to listen to. A take starts a new mail, which records once its inspector opened.
// Nothing is deleted here.
class ExplorerWrapper : public OutlookPlaylist {
public:
    ExplorerWrapper(IMailExplorer* explorer, SoundTrackFactory* factory);

    // A playlist over the application's active explorer; null without one.
    static std::shared_ptr<ExplorerWrapper> getActiveExplorerWrapper(
        IOfficeApplication* application, SoundTrackFactory* factory);
    // The selected mail has a recording attached, unless the explorer shows the Outbox.
    static bool hasAudioMessage(IOfficeApplication* application, IMailExplorer* explorer);

    QString getClassName() override { return QStringLiteral("ExplorerWrapper"); }
    void doRecord(bool append) override;

    bool isExplorer() override { return true; }
    bool sameBase(IUnknown* inspectorOrExplorer) override;
    platform::com::ComPtr<IMailItem> getActiveMailItem() override;
    void newEmptySoundTrack() override;

protected:
    // The explorer's selected mail, asked for each time: the window gets a new playlist with each
    // selection, so the selected mail is this playlist's while its sounds are shown (and a held
    // mail would stay read as it was).
    OutlookStore::MailSource ownMail() override;

private:
    platform::com::ComPtr<IMailExplorer> fBase;
};

} // namespace tellora::addin
