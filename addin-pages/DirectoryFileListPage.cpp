#include "addin-pages/DirectoryFileListPage.h"

#include "addin-pages/SkinApplication.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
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
#include <QPainter>
#include <optional>

namespace tellora {

namespace {

constexpr int kLeft = 402;
constexpr int kContentTop = 134;
constexpr TColor kInitialIconColour = 0x676A69;

const ZavSkin& hostSkin(IZavForm& dialog)
{
    return skin_application::hostSkin(dialog.getForm());
}

// A folder in the button's initial colour on white, so that the two-colour button recolours it.
QImage folderGlyph()
{
    QImage glyph(23, 18, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    QPainter p(&glyph);
    p.setPen(colorToQColor(kInitialIconColour));
    p.setBrush(colorToQColor(kInitialIconColour));
    p.drawRect(2, 3, 7, 2);
    p.drawRect(2, 5, 18, 10);
    return glyph;
}

void setColours(QWidget* widget, TColor foreground, std::optional<TColor> background = std::nullopt)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colorToQColor(foreground));
    palette.setColor(QPalette::Text, colorToQColor(foreground));
    palette.setColor(QPalette::ButtonText, colorToQColor(foreground));
    if (background) {
        palette.setColor(QPalette::Window, colorToQColor(*background));
        palette.setColor(QPalette::Base, colorToQColor(*background));
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

} // namespace

DirectoryFileListPage::DirectoryFileListPage(IZavForm& dialog)
    : AbstractPlayListPage(dialog)
{
    fDirectoryPlaylist = std::dynamic_pointer_cast<IDirectoryPlayList>(dialog.getPlayList());
    if (!fDirectoryPlaylist)
        throw Exception(QStringLiteral("Invalid state: fDirectoryPlayList is nil"));
    fDirectoryPlaylist->SelectedItemChangedHandler().addListener(
        this, &DirectoryFileListPage::playlistSelectionChanged);
    fDirectoryPlaylist->ContentChangedHandler().addListener(
        this, &DirectoryFileListPage::playlistContentChanged);
    buildControls();
    refreshList();
}

DirectoryFileListPage::~DirectoryFileListPage()
{
    fDirectoryPlaylist->SelectedItemChangedHandler().removeListener(
        this, &DirectoryFileListPage::playlistSelectionChanged);
    fDirectoryPlaylist->ContentChangedHandler().removeListener(
        this, &DirectoryFileListPage::playlistContentChanged);
}

int DirectoryFileListPage::changeButtonLeft(int pathRight, int formWidth)
{
    return std::min(pathRight + 8, formWidth - 202);
}

void DirectoryFileListPage::buildControls()
{
    const ZavSkin& skin = hostSkin(getDialog());
    lblPage = own(new QLabel(tellora::translate("Voice messages"), form()));
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setGeometry(kLeft, 76, 350, 30);
    QFont titleFont = lblPage->font();
    titleFont.setBold(true);
    titleFont.setPointSize(14);
    lblPage->setFont(titleFont);

    btnDir = own(new OzBiColorTransButton(form(), kInitialIconColour));
    btnDir->setObjectName(QStringLiteral("btnDir"));
    btnDir->setGeometry(kLeft, kContentTop, 23, 18);
    btnDir->setGlyph(folderGlyph());
    btnDir->setToolTip(tellora::translate("Click to change the folder"));
    connect(btnDir, &OzBiColorTransButton::OnClick, this, &DirectoryFileListPage::changeFolder);

    lblPath = own(new QLabel(form()));
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->move(btnDir->geometry().right() + 1 + 8, btnDir->y() + 2);
    lblPath->installEventFilter(this);

    btnChange = own(skin.ButtonBuilder().createButton(form(), 120, true));
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnChange->setCaption(tellora::translate("Change folder.."));
    connect(btnChange, &TOzSpeedButton::OnClick, this, &DirectoryFileListPage::changeFolder);

    listFiles = own(new QListWidget(form()));
    listFiles->setObjectName(QStringLiteral("listFiles"));
    listFiles->setFrameShape(QFrame::NoFrame);
    const int listTop = btnDir->y() - 6 + btnChange->height() + 5;
    listFiles->setGeometry(kLeft, listTop, form()->width() - 450, form()->height() - listTop - 45);
    connect(listFiles, &QListWidget::itemClicked, this, [this] { selectClickedItem(); });
    connect(listFiles, &QListWidget::itemDoubleClicked, this, [this] { listDoubleClick(); });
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
    lblPath->setText(QStringLiteral("../") + fDirectoryPlaylist->Directory()->Name());
    lblPath->adjustSize();
    lblPath->resize(lblPath->width(), 20);
    btnChange->move(changeButtonLeft(lblPath->geometry().right() + 1, form()->width()), btnDir->y() - 6);

    listFiles->clear();
    for (int i = 0; i < fDirectoryPlaylist->Count(); ++i) {
        const IFileInfoPtr file = fDirectoryPlaylist->getItem(i)->getClassification();
        listFiles->addItem(file ? file->Name() : QString());
    }
    listFiles->setCurrentRow(fDirectoryPlaylist->getSelectedIndex());
}

void DirectoryFileListPage::changeFolder()
{
    const QString chosen = UserDialogs::instance()->askDirectory(
        tellora::translate("Select directory"), fDirectoryPlaylist->Directory()->FullName());
    // The folder playlist reports its new content, which refreshes the list.
    if (!chosen.isEmpty())
        fDirectoryPlaylist->setDirectory(DirectoryInfo::create(chosen));
}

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
    if (row != fDirectoryPlaylist->getSelectedIndex())
        fDirectoryPlaylist->setSelectedIndex(row);
}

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
