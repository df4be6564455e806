#pragma once

#include "shell/ShellExport.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/IPlaylist.h"
#include "sounds/SoundTrackList.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QTreeWidget>

class QPushButton;

namespace tellora {

class FileItem;
class SoundMgrState;

// A label that shows its text shortened in the middle when the text does not fit: a path keeps
// its first folders and the folder itself.
class TELLORA_SHELL_EXPORT MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setFullText(const QString& text);
    QString fullText() const { return fFullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString fFullText;
};

// The file list's view: a report of rows that asks its frame before the user changes the
// selection, so that a recording can lock it.
class TELLORA_SHELL_EXPORT DirectoryListView : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    std::function<bool()> selectionAllowed;
    void selectAll() override;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event) const override;
    // Shows the keyboard's focus: a ring round the current row (round the list without one).
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The Files panel of the main window: the sounds of the window's folder playlist with their
// files' modification times, the folder above them and a button to choose another folder.
// Choosing a row selects its sound in the playlist. The frame does not listen to the playlist:
// its window tells it when to rebuild (refresh), when the selected sound was renamed
// (refreshSelectedSound) and how the sound manager's state changes (onStateChanged). While a
// recording runs the rows cannot be selected, the sound being recorded is not listed and the
// headers do not sort.
class TELLORA_SHELL_EXPORT TfrDirectoryList : public QFrame {
    Q_OBJECT
public:
    explicit TfrDirectoryList(QWidget* aOwner);
    ~TfrDirectoryList() override;

    void translate();
    IPlaylistPtr PlayLIst() const;
    // Throws Exception "Must be a dirplaylist (690319)" for null or a playlist without folder.
    void setPlayLIst(const IPlaylistPtr& value);
    // Rebuilds the rows from the playlist, keeping the cached times of sounds still there.
    void refresh();
    // Shows the manager's current sound (after its title was saved, maybe under a new name) in
    // the focused row.
    void refreshSelectedSound();
    // Appends the sounds of the selected rows, in row order.
    void addSelectedSounds(SoundTrackList& sounds);
    void onStateChanged(SoundMgrState* newState);

    int sortedColumn() const { return fSortedCol; }
    bool sortDescending() const { return fSortDescending; }
    // 0 or 1 for the image a column's header shows, -1 for none.
    int headerImage(int column) const;
    // Orders two rows: negative when a comes first.
    int list1Compare(FileItem& a, FileItem& b) const;

    QTreeWidget* list() const { return list1; }
    QLabel* pathLabel() const { return lblPath; }
    QPushButton* changeButton() const { return btnChangeDir; }

private:
    void list1SelectItem();
    void list1Click();
    void selectFirstSelectedInPlaylist();
    bool list1Changing() const;
    void list1ColumnClick(int column);
    void btnChangeDirClick();
    void sortRows();
    void setHeaderImages();
    void fitColumns();
    FileItem* itemOf(QTreeWidgetItem* row) const;

    QWidget* panDir = nullptr;
    QLabel* lblDir = nullptr;
    MiddleElidedLabel* lblPath = nullptr;
    QPushButton* btnChangeDir = nullptr;
    DirectoryListView* list1 = nullptr;
    QIcon ImageList1[2];

    std::shared_ptr<IDirectoryPlayList> fPlayList;
    int fSortedCol = 1;
    bool fSortDescending = true;
    bool fIgnoreChange = false;
};

} // namespace tellora
