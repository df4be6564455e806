#pragma once

#include "addin/IOutlookPlayList.h"
#include "platform/office/om/OfficeInterfaces.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/SoundTrackFactory.h"

namespace tellora::addin {

// The control window's playlist of the mail selected in the mail program's explorer: its
// recordings to listen to. A take starts a new mail, which records once its inspector opened.
// Nothing is deleted here.
class ExplorerWrapper : public AbstractPlaylist, public IOutlookPlayList {
public:
    ExplorerWrapper(IMailExplorer* explorer, SoundTrackFactory* factory);

    // A playlist over the application's active explorer; null without one.
    static std::shared_ptr<ExplorerWrapper> getActiveExplorerWrapper(
        IOfficeApplication* application, SoundTrackFactory* factory);
    // The selected mail has a recording attached, unless the explorer shows the Outbox.
    static bool hasAudioMessage(IOfficeApplication* application, IMailExplorer* explorer);

    QString getClassName() override { return QStringLiteral("ExplorerWrapper"); }
    QString getModuleTitle() override { return QStringLiteral("Outlook"); }
    ITitleRendererPtr getTitleRenderer() override;
    void doRecord(bool append) override;
    bool sendViaEmail() override;

    bool isExplorer() override { return true; }
    bool sameBase(IUnknown* inspectorOrExplorer) override;
    platform::com::ComPtr<IMailItem> getActiveMailItem() override;
    bool updateAttachedFile(const IFileInfoPtr& target, qint64 fileLength, bool updateElseDelete) override;
    void addImages(const std::vector<IFileInfoPtr>& imageFiles) override;
    void newEmptySoundTrack() override;

private:
    platform::com::ComPtr<IMailExplorer> fBase;
    SoundTrackFactory* fFactory;
};

} // namespace tellora::addin
