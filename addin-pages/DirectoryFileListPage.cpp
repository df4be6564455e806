/*
 * Shows a folder playlist as a list of file names, with the folder's name and two buttons for
 * changing it above. The playlist owns the folder and the selection: user input is passed to it,
 * and its selection and content events bring the list up to date. Row numbers and playlist indices
 * must therefore stay equal. The listeners last from the constructor to the destructor.
 */
#include "addin-pages/DirectoryFileListPage.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/controls/RowKeys.h"
#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/IFileInfo.h"
#include "common/SystemUtils.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <algorithm>
#include <optional>

namespace tellora {

using page_look::setColours;

namespace {

constexpr int kFolderNameHeight = 20;
constexpr int kChangeButtonWidth = 120;

} // namespace

DirectoryFileListPage::DirectoryFileListPage(IZavForm& dialog)
    : AbstractPlayListPage(dialog)
{
    fDirectoryPlaylist = std::dynamic_pointer_cast<IDirectoryPlayList>(dialog.getPlayList());
    // The cast gives null for a playlist of another kind. The destructor does not run after a
    // throw here, but no listener has been added yet, so none is left behind.
    if (!fDirectoryPlaylist)
        throw Exception(QStringLiteral("Invalid state: fDirectoryPlayList is nil"));
    fDirectoryPlaylist->SelectedItemChangedHandler().addListener(
        this, &DirectoryFileListPage::playlistSelectionChanged);
    fDirectoryPlaylist->ContentChangedHandler().addListener(
        this, &DirectoryFileListPage::playlistContentChanged);
    buildControls();
    // Needs the label, button and list that buildControls creates.
    refreshList();
}

// Removes the same two listeners the constructor added; otherwise the playlist would go on calling
// a destroyed page.
DirectoryFileListPage::~DirectoryFileListPage()
{
    fDirectoryPlaylist->SelectedItemChangedHandler().removeListener(
        this, &DirectoryFileListPage::playlistSelectionChanged);
    fDirectoryPlaylist->ContentChangedHandler().removeListener(
        this, &DirectoryFileListPage::playlistContentChanged);
}

// The button follows the path at a gap of 8 until it reaches its limit, 202 from the form's right
// edge. On a form 800 wide, a path ending at 300 puts it at 308, while one ending at 700 puts it
// at 598, not 708.
int DirectoryFileListPage::changeButtonLeft(int pathRight, int formWidth)
{
    return std::min(pathRight + 8, formWidth - 202);
}

void DirectoryFileListPage::buildControls()
{
    const ZavSkin& skin = hostSkin();
    lblPage = createPageTitle(tellora::translate("Voice messages"));

    btnDir = own(new OzBiColorTransButton(form(), kTrayIconColour));
    btnDir->setObjectName(QStringLiteral("btnDir"));
    btnDir->setGeometry(kPageLeft, kPageContentTop, 23, 18);
    btnDir->setGlyph(QImage(QStringLiteral(":/addin-pages/EXPORT.png")));
    btnDir->setToolTip(tellora::translate("Click to change the folder"));
    connect(btnDir, &OzBiColorTransButton::OnClick, this, &DirectoryFileListPage::changeFolder);

    lblPath = own(new QLabel(form()));
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->move(btnDir->geometry().right() + 1 + 8, btnDir->y() + 2);
    // A QLabel has no click signal, so eventFilter watches for the mouse release that makes the
    // path work like the folder button.
    lblPath->installEventFilter(this);

    btnChange = own(skin.ButtonBuilder().createButton(form(), kChangeButtonWidth, true));
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnChange->setCaption(tellora::translate("Change folder.."));
    connect(btnChange, &TOzSpeedButton::OnClick, this, &DirectoryFileListPage::changeFolder);

    listFiles = own(new QListWidget(form()));
    listFiles->setObjectName(QStringLiteral("listFiles"));
    listFiles->setFrameShape(QFrame::NoFrame);
    // btnDir->y() - 6 is the top placePath gives the change button, so the list starts 5 pixels
    // below that button. The two offsets have to change together.
    const int listTop = btnDir->y() - 6 + btnChange->height() + 5;
    listFiles->setGeometry(kPageLeft, listTop, form()->width() - 450, form()->height() - listTop - 45);
    // The handlers take no item: they work from the list's current row and the playlist's
    // selection, so the mouse and the row keys can share them.
    connect(listFiles, &QListWidget::itemClicked, this, [this] { selectClickedItem(); });
    connect(listFiles, &QListWidget::itemDoubleClicked, this, [this] { listDoubleClick(); });
    actOnRowKeys(
        listFiles, [this] { selectClickedItem(); }, [this] { listDoubleClick(); });
    if (form()->isVisible())
        listFiles->setFocus();
    applyColours(skin);
}

void DirectoryFileListPage::applyColours(const ZavSkin& skin)
{
    setColours(lblPage, skin.TrayForeground());
    btnDir->changeForegroundColor(skin.TrayForeground());
    setColours(lblPath, skin.TrayForeground(), skin.TrayBackground());
    setColours(listFiles, skin.TrayForeground(), skin.TrayBackground());
    setColours(btnChange, skin.TrayForeground());
}

void DirectoryFileListPage::refreshList()
{
    // Only the folder's own name is shown, after "../"; the full path is used when a new folder is
    // asked for.
    lblPath->setText(QStringLiteral("../") + fDirectoryPlaylist->Directory()->Name());
    placePath();

    listFiles->clear();
    for (int i = 0; i < fDirectoryPlaylist->Count(); ++i) {
        const IFileInfoPtr file = fDirectoryPlaylist->getItem(i)->getClassification();
        // A track without file information still gets a row, with empty text, so that the rows
        // after it keep their playlist index.
        listFiles->addItem(file ? file->Name() : QString());
    }
    // Clearing the list dropped its current row, so it is taken from the playlist again; an index
    // of -1 leaves no row current.
    listFiles->setCurrentRow(fDirectoryPlaylist->getSelectedIndex());
}

// The label is sized to its text first, because the change button's position comes from the
// label's right edge. Run it again whenever the path's text or font changes.
void DirectoryFileListPage::placePath()
{
    lblPath->adjustSize();
    lblPath->resize(lblPath->width(), std::max(kFolderNameHeight, lblPath->height()));
    btnChange->move(changeButtonLeft(lblPath->geometry().right() + 1, form()->width()), btnDir->y() - 6);
}

void DirectoryFileListPage::fitTexts()
{
    page_look::fitButton(btnChange, hostSkin().ButtonBuilder(), kChangeButtonWidth);
    placePath();
}

// An empty answer leaves the folder as it is.
void DirectoryFileListPage::changeFolder()
{
    const QString chosen = UserDialogs::instance()->askDirectory(
        tellora::translate("Select directory"), fDirectoryPlaylist->Directory()->FullName());
    // The folder playlist reports its new content, which refreshes the list.
    if (!chosen.isEmpty())
        fDirectoryPlaylist->setDirectory(DirectoryInfo::create(chosen));
}

// Only a left button release on the path is used up here; other events go on to the base class,
// which may watch objects of its own.
bool DirectoryFileListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblPath && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        changeFolder();
        return true;
    }
    return AbstractPlayListPage::eventFilter(watched, event);
}

void DirectoryFileListPage::selectClickedItem()
{
    const int row = listFiles->currentRow();
    // Clicking the row that is already selected does not set the index again. After a real change,
    // playlistSelectionChanged sets the list to the same row, so the two agree.
    if (row != fDirectoryPlaylist->getSelectedIndex())
        fDirectoryPlaylist->setSelectedIndex(row);
}

// No row is passed to play(): the first click of a double click has already handed its row to the
// playlist through selectClickedItem.
void DirectoryFileListPage::listDoubleClick()
{
    fDirectoryPlaylist->play();
}

void DirectoryFileListPage::playlistSelectionChanged(IPlaylist*)
{
    listFiles->setCurrentRow(fDirectoryPlaylist->getSelectedIndex());
}

void DirectoryFileListPage::playlistContentChanged(IPlaylist*)
{
    refreshList();
}

void DirectoryFileListPage::soundTitleShown()
{
    // Different counts mean that rows and indices no longer match, so the list is rebuilt. This
    // also keeps getItem(i) within the playlist in the loop below.
    if (listFiles->count() != fDirectoryPlaylist->Count()) {
        refreshList();
        return;
    }
    for (int i = 0; i < listFiles->count(); ++i) {
        const IFileInfoPtr file = fDirectoryPlaylist->getItem(i)->getClassification();
        const QString name = file ? file->Name() : QString();
        // Only rows whose name differs are written, so the current row and the scroll position
        // stay as they are.
        if (listFiles->item(i)->text() != name)
            listFiles->item(i)->setText(name);
    }
}

// The colours are set before the button's glyph is renewed. A hidden page skips the repaint, as
// hiding and showing the list there would make it appear.
void DirectoryFileListPage::skinChanged(const ZavSkin& skin)
{
    applyColours(skin);
    skin.ButtonBuilder().updateButtonGlyph(btnChange);
    if (visible()) {
        // A full repaint of the list in the new colours.
        listFiles->hide();
        listFiles->show();
    }
}

} // namespace tellora
