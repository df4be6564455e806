/*
 * Fills a two-column list from a folder playlist and hands the user's choice of row back to that
 * playlist. Each row owns a FileItem; refresh moves the items of sounds that are still there into
 * new rows, then selects, sorts and fits the columns. Selection changes made while rebuilding or
 * sorting run under fIgnoreChange, which keeps them from reaching the playlist and also lifts the
 * lock that a recording puts on the selection. The direction of sorting lives in list1Compare and
 * not in the view, and the header arrows are drawn from the same two fields.
 */
#include "shell/TfrDirectoryList.h"

#include "shell/controls/ButtonFocus.h"

#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/FileItem.h"
#include "shell/ReportFailures.h"
#include "shell/ShellLook.h"
#include "shell/TriangleArrow.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tellora {

namespace {

// Limits in pixels for fitColumns: content that needs 320 gets 250 and content that needs 60 gets
// 100.
constexpr int kColumnMin = 100;
constexpr int kColumnMax = 250;

// A row of the list: owns its FileItem and sorts by the frame's comparer.
class FileRow : public QTreeWidgetItem {
public:
    FileRow(const TfrDirectoryList* frame, std::unique_ptr<FileItem> item)
        : fFrame(frame)
        , fItem(std::move(item))
    {
    }
    FileItem* item() const { return fItem.get(); }
    // Leaves the row without its item. The row has to be out of the list by then, because a
    // comparison reads fItem without a null test.
    std::unique_ptr<FileItem> takeItem() { return std::move(fItem); }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // The cast relies on refresh being the one place that puts rows into this list, all of
        // them FileRow.
        return fFrame->list1Compare(*fItem, *static_cast<const FileRow&>(other).fItem) < 0;
    }

private:
    const TfrDirectoryList* fFrame;
    std::unique_ptr<FileItem> fItem;
};

// The sort direction in a column header: image 0 points up, image 1 down.
QIcon sortImage(bool down)
{
    return QIcon(triangleArrow(16, ShellLook::kDarkBlue, !down));
}

bool sameFileIgnoringCase(const IFileInfoPtr& a, const IFileInfoPtr& b)
{
    // A missing file on either side counts as different, so two sounds without files do not match.
    // Whole paths are compared, which keeps equal names in different folders apart.
    return a && b && a->FullName().compare(b->FullName(), Qt::CaseInsensitive) == 0;
}

QString fileNameOf(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    return file ? file->Name() : QString();
}

bool recordingNow()
{
    // Without a live state nothing counts as recording, so the list stays usable.
    const SoundMgrState* state = SoundMgr::liveState();
    return state && state->isInTake();
}

// Clears a flag when the scope ends, also when an exception passes.
struct FlagScope {
    explicit FlagScope(bool& flag)
        : fFlag(flag)
    {
        fFlag = true;
    }
    // Sets false and not the value from before the scope. Where scopes on one flag are nested, the
    // inner one ends the effect for both; refresh therefore makes its last selection change before
    // it calls sortRows, which has a scope of its own.
    ~FlagScope() { fFlag = false; }
    bool& fFlag;
};

} // namespace

void MiddleElidedLabel::setFullText(const QString& text)
{
    // The whole text is kept apart from the label's text, so that a wider label can show more
    // again; eliding the shown text would lose a little at each resize.
    fFullText = text;
    setToolTip(text);
    elide();
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    setText(fontMetrics().elidedText(fFullText, Qt::ElideMiddle, width()));
}

QItemSelectionModel::SelectionFlags DirectoryListView::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    // NoUpdate makes the view leave the selection as it is for this mouse or key event. A view
    // without the callback behaves like a plain tree widget.
    if (selectionAllowed && !selectionAllowed())
        return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}

void DirectoryListView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, otherwise they would cover the ring.
    QTreeWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QRect place = viewport()->rect();
    if (const QModelIndex current = currentIndex(); current.isValid()) {
        // visualRect covers one cell. Its x and width are replaced so that the ring spans both
        // columns.
        const QRect row = visualRect(current);
        place = QRect(0, row.y(), viewport()->width(), row.height());
    }
    QPainter painter(viewport());
    paintFocusRing(painter, place);
}

void DirectoryListView::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    // The ring depends on hasFocus, so the whole viewport is painted anew when the focus comes,
    // and likewise when it goes.
    viewport()->update();
}

void DirectoryListView::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

void DirectoryListView::selectAll()
{
    // Selecting all rows does not pass through selectionCommand, so the lock has to be asked here
    // as well.
    if (!selectionAllowed || selectionAllowed())
        QTreeWidget::selectAll();
}

TfrDirectoryList::TfrDirectoryList(QWidget* aOwner)
    : QFrame(aOwner)
{
    setObjectName(QStringLiteral("TfrDirectoryList"));
    resize(560, 348);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ShellLook::kWindowBackground);
    setPalette(pal);

    panDir = new QWidget(this);
    panDir->setFixedHeight(46);
    lblDir = new QLabel(panDir);
    lblPath = new MiddleElidedLabel(panDir);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    // Shortened to fit instead of widening the panel.
    lblPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btnChangeDir = new QPushButton(panDir);
    btnChangeDir->setObjectName(QStringLiteral("btnChangeDir"));
    btnChangeDir->setMinimumWidth(75);
    auto* dirLayout = new QGridLayout(panDir);
    dirLayout->setContentsMargins(8, 4, 8, 4);
    dirLayout->setVerticalSpacing(2);
    dirLayout->addWidget(lblDir, 0, 0);
    dirLayout->addWidget(lblPath, 1, 0);
    dirLayout->addWidget(btnChangeDir, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    dirLayout->setColumnStretch(0, 1);

    list1 = new DirectoryListView(this);
    list1->setObjectName(QStringLiteral("list1"));
    list1->setColumnCount(2);
    list1->setRootIsDecorated(false);
    list1->setItemsExpandable(false);
    list1->setUniformRowHeights(true);
    list1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list1->setSelectionBehavior(QAbstractItemView::SelectRows);
    list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list1->setAllColumnsShowFocus(true);
    list1->header()->setStretchLastSection(false);
    list1->header()->setSectionsClickable(true);
    list1->header()->setSectionsMovable(false);
    // Clicks, keys and select-all ask this before they change the selection; the frame's own calls
    // such as setSelected do not pass through it.
    list1->selectionAllowed = [this] { return !list1Changing(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panDir);
    layout->addWidget(list1, 1);

    connect(list1, &QTreeWidget::itemSelectionChanged, this,
        [this] { reportFailures([this] { list1SelectItem(); }); });
    // A click on a row that is already selected changes no selection and sends no
    // itemSelectionChanged. This second connection still brings its sound back into the playlist.
    connect(list1, &QAbstractItemView::clicked, this, [this] { reportFailures([this] { list1Click(); }); });
    connect(list1->header(), &QHeaderView::sectionClicked, this,
        [this](int column) { reportFailures([this, column] { list1ColumnClick(column); }); });
    connect(btnChangeDir, &QPushButton::clicked, this,
        [this] { reportFailures([this] { btnChangeDirClick(); }); });

    // The images and the sort state are set before translate, because translate draws the header
    // arrows from them.
    ImageList1[0] = sortImage(false);
    ImageList1[1] = sortImage(true);
    fSortedCol = 1;
    fSortDescending = true;
    translate();
    setHeaderImages();
}

TfrDirectoryList::~TfrDirectoryList() = default;

void TfrDirectoryList::translate()
{
    lblDir->setText(tellora::translate("Folder"));
    btnChangeDir->setText(tellora::translate("Change"));
    list1->setHeaderLabels({ tellora::translate("File name"), tellora::translate("Modified") });
    setHeaderImages();
}

IPlaylistPtr TfrDirectoryList::PlayLIst() const
{
    return fPlayList;
}

void TfrDirectoryList::setPlayLIst(const IPlaylistPtr& value)
{
    // The cast is tested before anything is stored: a refused playlist leaves the old one and its
    // rows in place. A null pointer fails the cast too.
    auto dir = std::dynamic_pointer_cast<IDirectoryPlayList>(value);
    if (!dir)
        throw Exception(QStringLiteral("Must be a dirplaylist (690319)"));
    fPlayList = dir;
    lblPath->setFullText(dir->Directory() ? dir->Directory()->FullName() : QString());
    refresh();
}

FileItem* TfrDirectoryList::itemOf(QTreeWidgetItem* row) const
{
    return row ? static_cast<FileRow*>(row)->item() : nullptr;
}

void TfrDirectoryList::refresh()
{
    const bool recording = recordingNow();
    FlagScope ignoring(fIgnoreChange);

    std::vector<std::unique_ptr<FileItem>> setAside;
    // takeTopLevelItem gives up ownership of the row. The unique_ptr deletes it at the end of the
    // round, after its FileItem has been moved to setAside.
    while (list1->topLevelItemCount() > 0) {
        std::unique_ptr<QTreeWidgetItem> row(list1->takeTopLevelItem(0));
        setAside.push_back(static_cast<FileRow*>(row.get())->takeItem());
    }
    // Without a playlist the list stays empty and the items set aside are freed.
    if (!fPlayList)
        return;

    const ISoundTrackPtr selected = fPlayList->getSelectedItem();
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < fPlayList->Count(); ++i) {
        const ISoundTrackPtr sound = fPlayList->getItem(i);
        // During a recording the playlist's selected item is the sound being recorded, which gets
        // no row.
        if (!sound || (recording && sound == selected))
            continue;
        std::unique_ptr<FileItem> item;
        for (auto it = setAside.begin(); it != setAside.end(); ++it) {
            // A match is erased from setAside, so it serves one row; a second equal sound gets a
            // new item. The name in column 0 is read from the playlist's sound, not from the
            // reused item.
            if (*it && (*it)->Sound()->equals(sound)) {
                item = std::move(*it);
                setAside.erase(it);
                break;
            }
        }
        if (!item)
            item = std::make_unique<FileItem>(sound);
        auto* row = new FileRow(this, std::move(item));
        row->setText(0, fileNameOf(sound));
        row->setText(1, row->item()->renderModified());
        rows.push_back(row);
    }
    setAside.clear();
    list1->addTopLevelItems(rows);

    if (!recording && selected && selected->getClassification()) {
        for (QTreeWidgetItem* row : rows) {
            // The row is found by its file's path, since a reused item may hold another object for
            // the same sound.
            if (sameFileIgnoringCase(
                    itemOf(row)->Sound()->getClassification(), selected->getClassification())) {
                list1->setCurrentItem(row);
                row->setSelected(true);
                list1->scrollToItem(row);
                break;
            }
        }
    }
    sortRows();
    fitColumns();
}

void TfrDirectoryList::refreshSelectedSound()
{
    QTreeWidgetItem* focused = list1->currentItem();
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    const ISoundTrackPtr current = mgr ? mgr->Sound() : nullptr;
    if (!focused || !current)
        return;
    // The focused row is taken to be the one of the manager's sound. The rows are not sorted
    // again, so the row keeps its place even when its new name or time belongs elsewhere.
    focused->setText(0, fileNameOf(current));
    FileItem* item = itemOf(focused);
    // Without this renderModified would show the time cached before the file was saved.
    item->forgetModified();
    focused->setText(1, item->renderModified());
    list1->viewport()->update();
}

void TfrDirectoryList::addSelectedSounds(SoundTrackList& sounds)
{
    for (int i = 0; i < list1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list1->topLevelItem(i);
        if (row->isSelected())
            sounds.Add(itemOf(row)->Sound());
    }
}

void TfrDirectoryList::onStateChanged(SoundMgrState* newState)
{
    // A hidden frame skips state changes entirely, the rebuild after a take included.
    if (!isVisible())
        return;
    if (newState && newState->isInTake()) {
        FlagScope ignoring(fIgnoreChange);
        // The rows lose their selection while the playlist keeps its own, which is the sound being
        // recorded.
        list1->clearSelection();
    } else if (newState && newState->isIdle()) {
        SoundMgr* mgr = SoundMgr::getLiveInstance();
        // Only the step from a take to idle rebuilds the rows, because the new sound can be listed
        // now. The end of a playback leaves them alone.
        if (mgr && mgr->PreviousState() && mgr->PreviousState()->isInTake())
            refresh();
    }
}

void TfrDirectoryList::list1SelectItem()
{
    if (fIgnoreChange)
        return;
    selectFirstSelectedInPlaylist();
}

void TfrDirectoryList::list1Click()
{
    selectFirstSelectedInPlaylist();
}

void TfrDirectoryList::selectFirstSelectedInPlaylist()
{
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < list1->topLevelItemCount() && !first; ++i) {
        // With several rows selected the topmost one decides: rows 3 and 5 give the sound of row
        // 3.
        if (list1->topLevelItem(i)->isSelected())
            first = list1->topLevelItem(i);
    }
    if (!first || !fPlayList)
        return;
    const IFileInfoPtr file = itemOf(first)->Sound()->getClassification();
    if (!file)
        throw Exception(QStringLiteral(" classification may not be nil (815436)"));
    // Existence is tested first, so a sound whose file has gone is not selected. A negative index
    // from selectFile means that the playlist does not have the file.
    if (file->Exists() && fPlayList->selectFile(file) >= 0)
        return;
    // The row stands for a sound the playlist no longer has, or for a file removed outside the
    // program: the playlist reads its folder again and the rows follow it.
    UserDialogs::instance()->beep();
    // A file that still exists leaves the playlist as it is; then only the rows are rebuilt from
    // it.
    if (!file->Exists())
        fPlayList->refresh();
    refresh();
}

bool TfrDirectoryList::list1Changing() const
{
    // True while a change by the user has to be refused. Under fIgnoreChange it is false, so the
    // frame can set the selection itself during a recording.
    return !fIgnoreChange && recordingNow();
}

int TfrDirectoryList::list1Compare(FileItem& a, FileItem& b) const
{
    int result = 0;
    switch (fSortedCol) {
    case 0: {
        // Plain order Z to A; the flag turns it round.
        result = QString::compare(fileNameOf(b.Sound()), fileNameOf(a.Sound()), Qt::CaseInsensitive);
        break;
    }
    case 1: {
        const QDateTime ma = a.Modified();
        const QDateTime mb = b.Modified();
        // The earlier time comes first here; the descending flag turns that into newest first.
        result = ma < mb ? -1 : (mb < ma ? 1 : 0);
        break;
    }
    default:
        throw Exception(QStringLiteral("Invalid column index. (867046)"));
    }
    return fSortDescending ? -result : result;
}

int TfrDirectoryList::headerImage(int column) const
{
    if (column != fSortedCol)
        return -1;
    return fSortDescending ? 1 : 0;
}

void TfrDirectoryList::setHeaderImages()
{
    QTreeWidgetItem* header = list1->headerItem();
    for (int column = 0; column < 2; ++column) {
        const int image = headerImage(column);
        header->setIcon(column, image < 0 ? QIcon() : ImageList1[image]);
    }
}

void TfrDirectoryList::list1ColumnClick(int column)
{
    if (recordingNow())
        return;
    if (column == fSortedCol) {
        // Image 0 stands for ascending, so this flips the direction: descending shows image 1 and
        // becomes false, and the next click finds image 0 and makes it true.
        fSortDescending = headerImage(column) == 0;
    } else {
        fSortedCol = column;
        // A newly chosen column starts with the flag set: dates newest first, names from A to Z.
        fSortDescending = true;
    }
    sortRows();
    if (QTreeWidgetItem* current = list1->currentItem(); current && current->isSelected())
        list1->scrollToItem(current);
    setHeaderImages();
}

void TfrDirectoryList::sortRows()
{
    FlagScope ignoring(fIgnoreChange);
    // The order passed is fixed, because list1Compare already applies fSortDescending. Passing a
    // descending order as well would turn the rows twice.
    list1->sortItems(fSortedCol, Qt::AscendingOrder);
}

void TfrDirectoryList::fitColumns()
{
    for (int column = 0; column < 2; ++column) {
        list1->resizeColumnToContents(column);
        list1->setColumnWidth(column, std::clamp(list1->columnWidth(column), kColumnMin, kColumnMax));
    }
}

void TfrDirectoryList::btnChangeDirClick()
{
    const QString current
        = fPlayList && fPlayList->Directory() ? fPlayList->Directory()->FullName() : QString();
    const QString chosen
        = UserDialogs::instance()->askDirectory(tellora::translate("Select directory"), current);
    // An empty answer means that no folder was chosen, and everything stays as it was.
    if (chosen.isEmpty() || !fPlayList)
        return;
    const IDirectoryInfoPtr folder = DirectoryInfo::create(chosen);
    fPlayList->setDirectory(folder);
    // The path is read back from the playlist, so the label names the folder it really uses; the
    // chosen one is shown if the playlist has none.
    lblPath->setFullText(fPlayList->Directory() ? fPlayList->Directory()->FullName() : folder->FullName());
    refresh();
}

} // namespace tellora
