#pragma once

#include "addin/OutlookPlaylist.h"
#include "platform/office/om/OfficeInterfaces.h"

namespace tellora::addin {

// The control window's playlist of a mail open in an inspector of the mail program: the mail's
// recordings, read from its attachments when the playlist is made. A take for a mail being
// written becomes its attachment (through the mail program's store); a take for a received or
// sent mail starts a reply to everybody, which records as soon as its inspector opens.
class InspectorWrapper : public OutlookPlaylist {
public:
    // factory makes the sounds (its store attaches finished takes).
    InspectorWrapper(IMailInspector* inspector, SoundTrackFactory* factory);

    // A playlist over the application's active inspector; null without one.
    static std::shared_ptr<InspectorWrapper> getActiveInspectorWrapper(
        IOfficeApplication* application, SoundTrackFactory* factory);
    // The inspector shows a mail with a recording attached.
    static bool hasAudioMessage(IMailInspector* inspector);

    // Set when a take opened a mail to record into: the module starts the take once the mail's
    // inspector opened, and clears it.
    static bool recordOnOpen();
    static void setRecordOnOpen(bool value);

    QString getClassName() override { return QStringLiteral("InspectorWrapper"); }
    void doRecord(bool append) override;
    void deleteSelected() override;
    void deleteSoundFile() override;
    DragDropResultType importFile(const IFileInfoPtr& soundFile) override;

    bool isExplorer() override { return false; }
    bool sameBase(IUnknown* inspectorOrExplorer) override;
    platform::com::ComPtr<IMailItem> getActiveMailItem() override;
    void newEmptySoundTrack() override;

protected:
    OutlookStore::MailSource ownMail() override;

private:
    platform::com::ComPtr<IMailInspector> fBase;
};

} // namespace tellora::addin
