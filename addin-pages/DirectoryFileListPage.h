#pragma once

#include "addin-pages/AbstractPage.h"
#include "sounds/IDirectoryPlayList.h"

class QLabel;
class QListWidget;

namespace tellora {

class OzBiColorTransButton;
class TOzSpeedButton;

// "Voice messages": the files of the window's folder playlist in a list, the folder's name and
// a button to choose another folder. The list and the playlist follow each other's selection; a
// double click plays the file.
class TELLORA_ADDIN_PAGES_EXPORT DirectoryFileListPage : public AbstractPlayListPage {
    Q_OBJECT
public:
    // The host's playlist must be a folder playlist; otherwise raises.
    explicit DirectoryFileListPage(IZavForm& dialog);
    ~DirectoryFileListPage() override;

    int getMinHeight() override { return 600; }
    void skinChanged(const ZavSkin& skin) override;
    // A title saved on the head may have renamed the sound's file.
    void soundTitleShown() override;
    // The folder's name as large as it is drawn, the change button after it.
    void fitTexts() override;
    // The change button's left: after the path, but never past the form's width - 202.
    static int changeButtonLeft(int pathRight, int formWidth);

protected:
    // The path label is clicked like the folder button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void refreshList();
    void placePath();
    void changeFolder();
    void selectClickedItem();
    void listDoubleClick();
    void playlistSelectionChanged(IPlaylist* sender);
    void playlistContentChanged(IPlaylist* sender);
    void applyColours(const ZavSkin& skin);

    QLabel* lblPage = nullptr;
    OzBiColorTransButton* btnDir = nullptr;
    QLabel* lblPath = nullptr;
    TOzSpeedButton* btnChange = nullptr;
    QListWidget* listFiles = nullptr;
    std::shared_ptr<IDirectoryPlayList> fDirectoryPlaylist;
};

} // namespace tellora
