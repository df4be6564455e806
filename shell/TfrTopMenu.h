#pragma once

#include "shell/ShellExport.h"
#include "shell/TopMenuTables.h"
#include "sounds/ISoundTrack.h"

#include <QFrame>
#include <map>

class QLabel;
class QToolButton;

namespace tellora {

class IZavForm;
class RecordingStateDisplay;
class SoundMgrState;

// The band of large icon buttons at the top of a host window, built from the variant's table:
// coloured group headers and, under each, 64-pixel tiles with an icon and a caption. A button
// posts its action to the host; a click on a tile's picture or caption runs it at once when the
// button is enabled. The frame enables the buttons by the sound manager's state and the
// selected sound.
class TELLORA_SHELL_EXPORT TfrTopMenu : public QFrame {
    Q_OBJECT
public:
    // host: the window that runs the actions; it also owns the frame.
    TfrTopMenu(QWidget* owner, IZavForm* host);
    ~TfrTopMenu() override;

    // Removes the controls of an earlier run and builds the style's headers and buttons. Raises
    // "unknown menu style: ..." for a value outside the variants.
    void initialize(int style);
    TTopMenuVariant Style() const { return fStyle; }
    void onStateChanged(SoundMgrState* newState, const ISoundTrackPtr& sound);
    void executeAction(int actionId, bool async);
    bool NeedToSavePlayList() const { return fNeedToSavePlaylist; }
    void setNeedToSavePlayList(bool value);

    // The tracked button of an action in the current build; null when the variant lacks it.
    QToolButton* trackedButton(int action) const;
    // Every speed button of the current build, in table order.
    const std::vector<QToolButton*>& buttons() const { return fButtons; }
    const std::vector<QLabel*>& headers() const { return fHeaders; }
    // The tile that lists the tiles a narrow band has no room for; hidden while every tile
    // stands, null until the band was first too narrow. Its menu is filled as it opens.
    QToolButton* moreButton() const { return fMoreButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu();
    void labelClicked(int action);
    // Shows the tiles that stand whole at the band's width and the More tile for the rest.
    void fitToWidth();
    void buildMoreTile();
    void fillMoreMenu();

    TTopMenuVariant fStyle = tvZavMain;
    IZavForm* fZavForm;
    RecordingStateDisplay* fRecStateDisplay = nullptr;
    bool fNeedToSavePlaylist = false;
    std::map<int, QToolButton*> fTracked;
    std::vector<QToolButton*> fButtons;
    std::vector<QLabel*> fHeaders;
    std::vector<std::pair<QLabel*, QLabel*>> fTileLabels; // icon and caption of each button
    QToolButton* fMoreButton = nullptr;
    QLabel* fMoreIcon = nullptr;
    QLabel* fMoreCaption = nullptr;
};

} // namespace tellora
