#pragma once

#include "addin-pages/AbstractPage.h"
#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/AddinPagesExport.h"
#include "shell/ZavPopupMenu.h"

#include <QFrame>
#include <QUuid>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;

namespace tellora {

class IZavForm;
class TOzSpeedButton;
class ZavSkin;

// The thumbnail view's menu: "Set selected skin as default" (991) and "Delete selected skin" (990).
class TELLORA_ADDIN_PAGES_EXPORT ZavSkinIconMenu : public ZavPopupMenu {
    Q_OBJECT
public:
    ZavSkinIconMenu(QWidget* owner, TExecuteActionEvent onMenuAction);
    void build() override;
};

// The skins on this computer as thumbnails: one click puts a skin on the recorder window and on
// the selected recording; the recording's skin is attached or detached with "Attach this skin";
// on the tray page a skin is made the default or the default cleared; the web catalogue and the
// skin-creation page open in the skin browser. In recording mode (the recording page's Skin tab)
// the recording takes the skin when its take is saved. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT SkinPanel : public QFrame {
    Q_OBJECT
public:
    // On dlg's form, hidden; its owner frees it.
    SkinPanel(IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight, bool modeRecording);
    ~SkinPanel() override;

    bool RecordingPageMode() const { return fModeRecording; }
    // Out of recording mode the panel shows what the tray's panel shows for the window's sound.
    void setRecordingPageMode(bool value);
    // Fired with the panel before a skin browser window is shown.
    void setOnLaunchSkinBrowser(std::function<void(SkinPanel*)> handler)
    {
        fOnLaunchSkinBrowser = std::move(handler);
    }

    void skinChanged(const ZavSkin& skin);
    // The captions, the check box and the buttons as large as their texts are drawn, placed after
    // one another again.
    void fitTexts();
    // 990 deletes the selected skin, 991 makes the window's skin the default, 993 clears the
    // default; any other action goes to the window.
    void executeAction(int action, bool async);
    void refreshSkinThumbs(int selIndex);
    // The thumbnail columns a view of that width shows.
    static int thumbColumns(int viewWidth) { return viewWidth / 135; }
    int columns() const { return fColumns; }

    QCheckBox* checkSkin = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buttonClick(QObject* sender);
    void thumbSelected(int index);
    void updateControlVisibility();
    void updateSkinInfo();
    void openSkinBrowser(const char* pathAndQuery);
    // The selected thumbnail's skin identifier; none without a selection or for a name that is
    // no GUID.
    QUuid selectedSkinId(QString* fileName = nullptr) const;
    const ZavSkin& windowSkin() const;
    void putOnWindow(ZavSkin& skin);
    // The sound's skin set, and on the tray page saved into its file.
    void setSoundSkin(const QUuid& id);
    void applyColours(const ZavSkin& skin);

    IZavForm& fDialog;
    bool fModeRecording = false;
    bool fIgnoreCheckbox = false;
    int fColumns = 2;
    std::function<void(SkinPanel*)> fOnLaunchSkinBrowser;
    ZavSkinIconMenu* skinIconMenu = nullptr;
    QLabel* lblSkin = nullptr;
    QLabel* lblSkinInfo = nullptr;
    QListWidget* thumbSkins = nullptr;
    // Where the thumbnails start when "Attach this skin" shares the name's row, and how far the
    // rows below the name stand lower now.
    int fThumbsTop = 0;
    int fRowShift = 0;
    TOzSpeedButton* btnSkinChange = nullptr;
    TOzSpeedButton* btnSkinCreate = nullptr;
    TOzSpeedButton* btnSetAsDefaultSkin = nullptr;
    QLabel* lblIsYourDefaultSkin = nullptr;
    TOzSpeedButton* btnRemoveDefaultSkin = nullptr;
};

// "Change skin": the skin panel on the tray.
class TELLORA_ADDIN_PAGES_EXPORT SkinPage : public AbstractPage {
    Q_OBJECT
public:
    explicit SkinPage(IZavForm& dialog);
    void skinChanged(const ZavSkin& skin) override;
    QString pageClassName() const override { return QStringLiteral("SkinPage"); }
    void fitTexts() override;
    SkinPanel* panel() const { return fSkinPanel; }

private:
    SkinPanel* fSkinPanel = nullptr;
    QLabel* lblPage = nullptr;
};

} // namespace tellora
