/*
 * Shows the installed skins as thumbnails and lets the user put one on the window, attach it to
 * the sound, make it the default or delete it. SkinPanel holds the controls and SkinPage places it
 * under a title on a host form. Clicks and keys lead to buttonClick, thumbSelected or
 * executeAction, which change the window's skin and the sound's skin identifier and then refresh
 * the texts. The recording mode decides which controls are made, which are shown and whether a new
 * identifier is saved at once. Skins come from the shared ZavSkinProvider, and a skin still being
 * fetched is not applied here.
 */
#include "addin-pages/SkinPanel.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/TFoSkinBrowser.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/RowKeys.h"
#include "common/AppProps.h"
#include "common/RecorderWindowHooks.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <algorithm>

namespace tellora {

namespace {

// The size of one thumbnail cell. The icon is smaller, 120 by 110, which leaves a margin around
// it.
constexpr int kThumbWidth = 130;
constexpr int kThumbHeight = 145;
// The first row and the buttons at the ordinary size.
constexpr int kSkinRowHeight = 20;
// The least width of the check box; fitTexts widens it when its text needs more.
constexpr int kCheckSkinWidth = 120;
constexpr int kSkinButtonWidth = 120;

// Leaves autoFillBackground alone, so each caller decides whether the background colour is
// painted.
void setColours(QWidget* widget, TColor foreground, TColor background)
{
    QPalette palette = widget->palette();
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(role, colorToQColor(foreground));
    palette.setColor(QPalette::Window, colorToQColor(background));
    palette.setColor(QPalette::Base, colorToQColor(background));
    widget->setPalette(palette);
}

QFont sizeEight(QFont font)
{
    font.setPointSize(8);
    return font;
}

} // namespace

ZavSkinIconMenu::ZavSkinIconMenu(QWidget* owner, TExecuteActionEvent onMenuAction)
    : ZavPopupMenu(owner, std::move(onMenuAction))
{
    build();
}

void ZavSkinIconMenu::build()
{
    // The action numbers come back through the callback to SkinPanel::executeAction and must match
    // its cases.
    newMenuItem(this, 991, "Set selected skin as default");
    newMenuItem(this, 990, "Delete selected skin");
}

// Builds the controls at provisional places and leaves the real layout to resizeEvent at the end.
// The panel stays hidden until its owner shows it.
SkinPanel::SkinPanel(IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight, bool modeRecording)
    : QFrame(dlg.getForm())
    , fDialog(dlg)
    , fModeRecording(modeRecording)
{
    setObjectName(QStringLiteral("SkinPanel"));
    setGeometry(aLeft, aTop, aWidth, aHeight);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setFont(sizeEight(font()));
    hide();
    const ZavSkin& skin = windowSkin();
    const ZavSkin& defaultSkin = ZavSkinProvider::getInstance().getDefaultSkin();
    // True only when the user has chosen a default other than the built-in skin. It sets the first
    // visibility of the label, the info text and the check box.
    const bool ownDefault
        = !defaultSkin.SkinId().isNull() && defaultSkin.SkinId() != ZavSkin::defaultSkinId();
    const bool hints = !NoHints();

    skinIconMenu
        = new ZavSkinIconMenu(this, [this](int action, bool async) { executeAction(action, async); });
    skinIconMenu->setObjectName(QStringLiteral("skinIconMenu"));

    lblSkin = new QLabel(tellora::translate("Skin") + QStringLiteral(":"), this);
    lblSkin->setObjectName(QStringLiteral("lblSkin"));
    lblSkin->move(8, 5);
    lblSkin->adjustSize();
    lblSkin->resize(lblSkin->width(), kSkinRowHeight);
    lblSkin->setToolTipDuration(hints ? -1 : 0);
    lblSkin->setVisible(ownDefault);

    lblSkinInfo = new QLabel(this);
    lblSkinInfo->setObjectName(QStringLiteral("lblSkinInfo"));
    // QRect::right() is the last pixel inside, hence the + 1 here and at the other edges. A label
    // at 8 that is 30 wide has right() 37, so the info text starts at 46.
    const int infoLeft = lblSkin->geometry().right() + 1 + 8;
    lblSkinInfo->setGeometry(
        infoLeft, lblSkin->y(), std::max(0, aWidth - infoLeft - kCheckSkinWidth), kSkinRowHeight);
    lblSkinInfo->setVisible(ownDefault);

    checkSkin = new QCheckBox(tellora::translate("Attach this skin"), this);
    checkSkin->setObjectName(QStringLiteral("checkSkin"));
    checkSkin->setGeometry(aWidth - kCheckSkinWidth, lblSkin->y() - 4, kCheckSkinWidth, 20);
    // While recording, the new sound gets the window's skin at once if the user has asked for
    // that. The identifier is only set on the sound and no header is saved, as in setSoundSkin.
    if (fModeRecording && ownDefault && AppProps::getAutoAttachSkin()) {
        checkSkin->setChecked(true);
        if (const ISoundTrackPtr sound = fDialog.getSound())
            sound->setSkinId(skin.SkinId());
    }
    checkSkin->setVisible(ownDefault);
    // clicked reports the user's own clicks; setChecked does not emit it.
    connect(checkSkin, &QCheckBox::clicked, this, [this] { buttonClick(checkSkin); });

    // The lowest control above the thumbnails, which start under it.
    QWidget* reference = lblSkin;
    // A panel made for recording has no default-skin controls, so code that uses these three
    // pointers has to test them for null.
    if (!fModeRecording) {
        btnSetAsDefaultSkin = skin.ButtonBuilder().createButton(this, kSkinButtonWidth, true);
        btnSetAsDefaultSkin->setObjectName(QStringLiteral("btnSetAsDefaultSkin"));
        btnSetAsDefaultSkin->setCaption(tellora::translate("Set as default skin"));
        btnSetAsDefaultSkin->move(8, lblSkin->geometry().bottom() + 1 + 5);
        lblIsYourDefaultSkin = new QLabel(tellora::translate("(This is your default skin)"), this);
        lblIsYourDefaultSkin->setObjectName(QStringLiteral("lblIsYourDefaultSkin"));
        // Lies in the same place as the button that sets the default. updateSkinInfo never shows
        // both together.
        lblIsYourDefaultSkin->setGeometry(8, btnSetAsDefaultSkin->y() + 7, btnSetAsDefaultSkin->width(), 20);
        lblIsYourDefaultSkin->hide();
        btnRemoveDefaultSkin = skin.ButtonBuilder().createButton(this, kSkinButtonWidth, true);
        btnRemoveDefaultSkin->setObjectName(QStringLiteral("btnRemoveDefaultSkin"));
        btnRemoveDefaultSkin->setCaption(tellora::translate("Clear default skin"));
        btnRemoveDefaultSkin->move(btnSetAsDefaultSkin->geometry().right() + 1 + 8, btnSetAsDefaultSkin->y());
        connect(btnSetAsDefaultSkin, &TOzSpeedButton::OnClick, this,
            [this] { buttonClick(btnSetAsDefaultSkin); });
        connect(btnRemoveDefaultSkin, &TOzSpeedButton::OnClick, this,
            [this] { buttonClick(btnRemoveDefaultSkin); });
        reference = btnSetAsDefaultSkin;
    }

    thumbSkins = new QListWidget(this);
    thumbSkins->setObjectName(QStringLiteral("thumbSkins"));
    thumbSkins->setViewMode(QListView::IconMode);
    thumbSkins->setWrapping(true);
    thumbSkins->setResizeMode(QListView::Adjust);
    thumbSkins->setMovement(QListView::Static);
    thumbSkins->setFrameShape(QFrame::NoFrame);
    thumbSkins->setIconSize(QSize(kThumbWidth - 10, kThumbHeight - 35));
    const int thumbsTop = reference->geometry().bottom() + 1 + 5;
    // Kept without any row shift, so that resizeEvent can add the current shift to it each time.
    // In a panel made for recording, the label's 5 + 20 pixels and a gap of 5 give 30.
    fThumbsTop = thumbsTop;
    thumbSkins->setGeometry(8, thumbsTop, aWidth - 16, aHeight - thumbsTop - 40);
    thumbSkins->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the position is given in the viewport's coordinates, so the viewport
    // must map it.
    connect(thumbSkins, &QListWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { skinIconMenu->popup(thumbSkins->viewport()->mapToGlobal(at)); });
    connect(thumbSkins, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { thumbSelected(thumbSkins->row(item)); });
    // Keys take the same path as a click. With no current row the index is -1, which thumbSelected
    // ignores.
    actOnRowKeys(thumbSkins, [this] { thumbSelected(thumbSkins->currentRow()); });

    btnSkinChange = skin.ButtonBuilder().createButton(this, kSkinButtonWidth, true);
    btnSkinChange->setObjectName(QStringLiteral("btnSkinChange"));
    btnSkinChange->setCaption(tellora::translate("More skins..."));
    btnSkinCreate = skin.ButtonBuilder().createButton(this, kSkinButtonWidth, true);
    btnSkinCreate->setObjectName(QStringLiteral("btnSkinCreate"));
    btnSkinCreate->setCaption(tellora::translate("Create new skin..."));
    connect(btnSkinChange, &TOzSpeedButton::OnClick, this, [this] { buttonClick(btnSkinChange); });
    connect(btnSkinCreate, &TOzSpeedButton::OnClick, this, [this] { buttonClick(btnSkinCreate); });

    // The order matters: the thumbnails must exist before they are laid out, and the two updates
    // come last because they overrule the visibility set while the controls were made.
    refreshSkinThumbs(-1);
    applyColours(skin);
    resizeEvent(nullptr);
    updateControlVisibility();
    updateSkinInfo();
}

SkinPanel::~SkinPanel() = default;

// Also called directly with a null event to lay the panel out again, and the base class is then
// left out. isVisibleTo is used because the panel may still be hidden, when isVisible would be
// false for every child.
void SkinPanel::resizeEvent(QResizeEvent* event)
{
    if (event)
        QFrame::resizeEvent(event);
    // The skin's name and "Attach this skin" share a row where both fit; on a narrow panel (a
    // small screen's tray) the check box goes to a row of its own under the name, and what
    // stands below moves down.
    const bool besideInfo = !checkSkin->isVisibleTo(this)
        || lblSkinInfo->sizeHint().width() <= width() - lblSkinInfo->x() - checkSkin->width();
    // With a check box 20 pixels high the second row takes 22 pixels.
    const int rowShift = besideInfo ? 0 : checkSkin->height() + 2;
    if (besideInfo) {
        checkSkin->move(width() - checkSkin->width(), lblSkin->y() - 4);
        lblSkinInfo->resize(
            std::max(0, width() - lblSkinInfo->x() - checkSkin->width()), lblSkinInfo->height());
    } else {
        checkSkin->move(lblSkinInfo->x(), lblSkinInfo->geometry().bottom() + 1 + 2);
        lblSkinInfo->resize(std::max(0, width() - lblSkinInfo->x()), lblSkinInfo->height());
    }
    // The old shift is taken off before the new one is added, so repeated calls do not add up. A
    // button at 30 goes to 52 with a shift of 22, stays there on the next call, and returns to 30
    // when the shift is 0 again.
    for (QWidget* below :
        std::initializer_list<QWidget*> { btnSetAsDefaultSkin, lblIsYourDefaultSkin, btnRemoveDefaultSkin })
        if (below)
            below->move(below->x(), below->y() - fRowShift + rowShift);
    fRowShift = rowShift;
    // Anchored on every side: the view and the buttons below it follow the panel.
    const int thumbsTop = fThumbsTop + rowShift;
    // The 40 pixels at the bottom are kept for the two buttons, and the height cannot go below
    // zero on a very low panel.
    thumbSkins->setGeometry(8, thumbsTop, width() - 16, std::max(0, height() - thumbsTop - 40));
    // At least one column, because the next line divides by it. A view 500 wide with 3 columns
    // gets cells of 166, which spreads the spare width; a cell is never narrower than 130.
    fColumns = std::max(1, thumbColumns(thumbSkins->width()));
    thumbSkins->setGridSize(QSize(std::max(kThumbWidth, thumbSkins->width() / fColumns), kThumbHeight + 5));
    // The thumbnails laid out for the new size at once, their scroll bars with them.
    thumbSkins->doItemsLayout();
    const int buttonsTop = thumbSkins->geometry().bottom() + 1 + 5;
    btnSkinChange->move(8, buttonsTop);
    btnSkinCreate->move(btnSkinChange->geometry().right() + 1 + 8, buttonsTop);
}

// Measures the controls again after their font has changed. The label and check box sizes have the
// ordinary ones as their minimum, so larger text makes them grow. resizeEvent then places
// everything by the new sizes.
void SkinPanel::fitTexts()
{
    lblSkin->adjustSize();
    lblSkin->resize(lblSkin->width(), std::max(kSkinRowHeight, lblSkin->height()));
    lblSkinInfo->move(lblSkin->geometry().right() + 1 + 8, lblSkinInfo->y());
    lblSkinInfo->resize(lblSkinInfo->width(), std::max(kSkinRowHeight, lblSkinInfo->sizeHint().height()));
    checkSkin->resize(std::max(kCheckSkinWidth, checkSkin->sizeHint().width()), checkSkin->height());
    const GlyphBuilder& builder = windowSkin().ButtonBuilder();
    for (TOzSpeedButton* button : { btnSkinChange, btnSkinCreate, btnSetAsDefaultSkin, btnRemoveDefaultSkin })
        if (button)
            page_look::fitButton(button, builder, kSkinButtonWidth);
    // The three default-skin controls are made together, so testing one pointer is enough for all
    // of them.
    if (btnSetAsDefaultSkin) {
        btnRemoveDefaultSkin->move(
            btnSetAsDefaultSkin->geometry().right() + 1 + 8, btnRemoveDefaultSkin->y());
        page_look::fitLabel(lblIsYourDefaultSkin, QSize(btnSetAsDefaultSkin->width(), kSkinRowHeight));
    }
    resizeEvent(nullptr);
}

const ZavSkin& SkinPanel::windowSkin() const
{
    if (auto* window = qobject_cast<TFoSoundDialog2*>(fDialog.getForm()))
        return window->skin();
    return ZavSkinProvider::getInstance().getDefaultSkin();
}

// Does nothing when the host form is not the recorder window; the sound's own identifier is set
// separately through setSoundSkin.
void SkinPanel::putOnWindow(ZavSkin& skin)
{
    if (auto* window = qobject_cast<TFoSoundDialog2*>(fDialog.getForm()))
        window->setSkin(skin);
}

// A null identifier means that the sound names no skin of its own. Outside recording the header is
// saved at once; during recording the identifier is only set on the sound.
void SkinPanel::setSoundSkin(const QUuid& id)
{
    const ISoundTrackPtr sound = fDialog.getSound();
    if (!sound)
        return;
    sound->setSkinId(id);
    if (!fModeRecording)
        sound->getHeaderEditor()->saveHeaderInfo(sound, false);
}

void SkinPanel::applyColours(const ZavSkin& skin)
{
    setColours(this, skin.TrayForeground(), skin.TrayBackground());
    // The list may hold null pointers in a panel made for recording, so each one is tested.
    for (QWidget* widget :
        std::initializer_list<QWidget*> { lblSkin, lblSkinInfo, lblIsYourDefaultSkin, checkSkin, thumbSkins,
            btnSkinChange, btnSkinCreate, btnSetAsDefaultSkin, btnRemoveDefaultSkin }) {
        if (widget)
            setColours(widget, skin.TrayForeground(), skin.TrayBackground());
    }
    for (TOzSpeedButton* button :
        { btnSkinChange, btnSkinCreate, btnSetAsDefaultSkin, btnRemoveDefaultSkin }) {
        // The glyphs are drawn by the skin's own builder, so a palette change alone would leave
        // the old ones.
        if (button)
            skin.ButtonBuilder().updateButtonGlyph(button);
    }
    skinIconMenu->setColors(skin.TrayForeground(), skin.TrayBackground());
}

void SkinPanel::skinChanged(const ZavSkin& skin)
{
    applyColours(skin);
    updateSkinInfo();
}

void SkinPanel::openSkinBrowser(const char* pathAndQuery)
{
    auto* browser
        = new TFoSkinBrowser(fDialog.getForm(), ServiceAddresses::productPage(QLatin1String(pathAndQuery)));
    // The callback is optional and runs when the browser exists but before it is shown.
    if (fOnLaunchSkinBrowser)
        fOnLaunchSkinBrowser(this);
    browser->show();
}

void SkinPanel::buttonClick(QObject* sender)
{
    if (sender == btnSkinChange) {
        openSkinBrowser("/listskins.php?view=client");
    } else if (sender == btnSkinCreate) {
        openSkinBrowser("/createskin.php?view=client");
    } else if (sender == btnSetAsDefaultSkin) {
        executeAction(991, false);
    } else if (sender == btnRemoveDefaultSkin) {
        executeAction(993, false);
    } else if (sender == checkSkin && !fIgnoreCheckbox) {
        // The box has already changed when clicked arrives, so isChecked gives the state the user
        // has just chosen.
        if (checkSkin->isChecked()) {
            setSoundSkin(windowSkin().SkinId());
        } else {
            // Lets waiting events, such as the repaint of the check box, run before the window
            // changes its skin.
            QCoreApplication::processEvents();
            putOnWindow(ZavSkinProvider::getInstance().getDefaultSkin());
            // Clearing the box both returns the window to the default skin and removes the
            // identifier from the sound.
            setSoundSkin(QUuid());
        }
        // Runs after the window and the sound have changed, because both updates read their state
        // from them.
        updateControlVisibility();
        updateSkinInfo();
    }
}

// The identifier is the file's base name, so an entry named "{GUID}.png" gives that GUID and any
// other name gives a null one. fileName is written whenever there is a current item, even if the
// name is no GUID, and is left alone otherwise.
QUuid SkinPanel::selectedSkinId(QString* fileName) const
{
    const QListWidgetItem* item = thumbSkins->currentItem();
    if (!item)
        return {};
    const QString name = QFileInfo(item->data(Qt::UserRole).toString()).completeBaseName();
    if (fileName)
        *fileName = name;
    return QUuid(name);
}

void SkinPanel::thumbSelected(int index)
{
    // The index only tells whether a row was hit; the skin itself is taken from the current item.
    if (index < 0)
        return;
    const QUuid id = selectedSkinId();
    if (id.isNull())
        return;
    ZavSkin* skin = ZavSkinProvider::getInstance().requestSkin(id, fDialog.getForm());
    if (!skin)
        return; // being fetched: the window takes it when it comes
    // The window comes first, because updateSkinInfo reads the title and author from the window's
    // skin.
    putOnWindow(*skin);
    setSoundSkin(id);
    updateSkinInfo();
}

void SkinPanel::executeAction(int action, bool async)
{
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    switch (action) {
    case 990: {
        QString fileName;
        const QUuid id = selectedSkinId(&fileName);
        // The current item is used again below, so it must exist here.
        if (!thumbSkins->currentItem() || id.isNull())
            return;
        const bool exists = QFileInfo::exists(thumbSkins->currentItem()->data(Qt::UserRole).toString());
        // The user's default and the built-in skin cannot be deleted, nor can an entry whose file
        // is gone. The user hears a beep instead.
        if (id == ZavSkinProvider::getDefaultSkinId() || id == ZavSkin::defaultSkinId() || !exists) {
            UserDialogs::instance()->beep();
            return;
        }
        // The replacement must be at hand before anything is removed. If it is not, the command
        // ends with the files and the window unchanged.
        ZavSkin* fallback = provider.requestSkin(ZavSkinProvider::getDefaultSkinId(), fDialog.getForm());
        if (!fallback)
            return;
        putOnWindow(*fallback);
        // Comes after the default skin is on the window, so the window is not left with the skin
        // being deleted.
        provider.deleteSkinFiles(fileName);
        // The sound no longer names the skin that went: it shows the default from now on.
        if (const ISoundTrackPtr sound = fDialog.getSound(); sound && sound->getSkinId() == id)
            sound->setSkinId(QUuid());
        // Rebuilds the list so that the deleted skin's thumbnail goes too.
        refreshSkinThumbs(-1);
        break;
    }
    case 991:
        if (auto* window = qobject_cast<TFoSoundDialog2*>(fDialog.getForm()))
            provider.setDefaultSkin(provider.requestSkin(window->skin().SkinId()));
        updateSkinInfo();
        break;
    case 993: {
        ZavSkin& skin = provider.clearDefaultSkin();
        if (!fModeRecording) {
            const ISoundTrackPtr sound = fDialog.getSound();
            if (sound && (sound->getSkinId().isNull() || sound->getSkinId() != skin.SkinId()))
                putOnWindow(skin);
        }
        updateSkinInfo();
        break;
    }
    default:
        // Action numbers the panel does not handle itself are passed to the dialog.
        fDialog.executeAction(action, false);
        (void)async;
        break;
    }
}

// Fills the list anew from the "thumbs" folder. The argument is not used.
void SkinPanel::refreshSkinThumbs(int)
{
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    provider.buildSkinPage(false);
    // Deletes the old items and with them the current one, so selectedSkinId gives a null
    // identifier until the user picks again.
    thumbSkins->clear();
    const QDir thumbs(provider.SkinDir()->FullName() + QStringLiteral("/thumbs"));
    // Sorted without regard to case. The partition below is stable and so keeps this order among
    // the user's skins.
    QStringList names
        = thumbs.entryList({ QStringLiteral("*.png") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The built-in skin first, as on the catalogue's local page; the user's skins after it by name.
    std::stable_partition(names.begin(), names.end(), [](const QString& name) {
        return QUuid(QFileInfo(name).completeBaseName()) == ZavSkin::defaultSkinId();
    });
    for (const QString& name : std::as_const(names)) {
        // Giving the list as parent both adds the item and makes the list its owner.
        auto* item = new QListWidgetItem(QIcon(thumbs.filePath(name)), QString(), thumbSkins);
        // The archive the thumbnail stands for; the built-in one lies in the installation.
        const QUuid id(QFileInfo(name).completeBaseName());
        const IFileInfoPtr archive = id.isNull() ? nullptr : provider.findSkinFile(id);
        // selectedSkinId reads the GUID from this path and the delete command tests whether it
        // exists. Where no archive is found, the thumbnail's own path stands in.
        item->setData(Qt::UserRole, archive ? archive->FullName() : thumbs.filePath(name));
        item->setSizeHint(QSize(kThumbWidth, kThumbHeight));
    }
}

// While recording, an attached skin hides the button for more skins; without one the button is
// back, and the label and check box show only if the window has a skin other than the built-in
// one. Outside recording all four controls depend on whether there is a sound.
void SkinPanel::updateControlVisibility()
{
    if (fModeRecording) {
        if (checkSkin->isChecked()) {
            lblSkin->show();
            checkSkin->show();
            btnSkinChange->hide();
        } else {
            btnSkinChange->show();
            const bool builtIn = windowSkin().SkinId() == ZavSkin::defaultSkinId();
            lblSkin->setVisible(!builtIn);
            checkSkin->setVisible(!builtIn);
        }
        return;
    }
    const bool withSound = fDialog.getSound() != nullptr;
    for (QWidget* widget : std::initializer_list<QWidget*> { lblSkin, checkSkin, lblSkinInfo, btnSkinChange })
        widget->setVisible(withSound);
}

void SkinPanel::setRecordingPageMode(bool value)
{
    if (value == fModeRecording)
        return;
    // Set before the two updates, since both choose their branch by it. The switch makes no new
    // controls, so a panel made for recording still lacks the default-skin buttons.
    fModeRecording = value;
    updateControlVisibility();
    updateSkinInfo();
}

void SkinPanel::updateSkinInfo()
{
    const ZavSkin& skin = windowSkin();
    QString title = skin.getTitle();
    // Only a title that is not empty gets quotes, so a skin without one does not show an empty
    // pair. A skin called Dawn reads "Dawn" by its author.
    if (!title.isEmpty())
        title = u'"' + title + u'"';
    const QString hint = title + QStringLiteral("\r\n") + tellora::translate("by ") + skin.getAuthor();
    checkSkin->setToolTip(hint);
    lblSkinInfo->setText(title + tellora::translate(" by ") + skin.getAuthor());
    lblSkin->setToolTip(hint);
    lblSkinInfo->setToolTip(hint);
    // While recording, the check box belongs to the user and must not be reset from the sound.
    if (fModeRecording)
        return;
    const QUuid defaultId = ZavSkinProvider::getDefaultSkinId();
    // A panel made for a take works as the tray's once the take has ended, without the tray's
    // default-skin controls.
    const auto showDefaultControls = [this](bool isDefault, bool settable) {
        if (lblIsYourDefaultSkin)
            lblIsYourDefaultSkin->setVisible(isDefault);
        if (btnSetAsDefaultSkin)
            btnSetAsDefaultSkin->setVisible(settable);
    };
    // While this is set, buttonClick ignores the check box, so bringing it in line with the sound
    // cannot change the sound or the window.
    fIgnoreCheckbox = true;
    if (const ISoundTrackPtr sound = fDialog.getSound()) {
        checkSkin->setChecked(!sound->getSkinId().isNull());
        // A sound without a skin, or a window showing the default, gets the note that this is the
        // default. Otherwise the button is offered, unless the sound already names the default
        // skin: with default B, a sound and window both on A show the button.
        if (sound->getSkinId().isNull() || skin.SkinId() == defaultId)
            showDefaultControls(true, false);
        else
            showDefaultControls(false, sound->getSkinId() != defaultId);
    } else {
        checkSkin->setChecked(false);
        showDefaultControls(true, false);
    }
    fIgnoreCheckbox = false;
    // There is something to clear only when the default is not the built-in skin.
    if (btnRemoveDefaultSkin)
        btnRemoveDefaultSkin->setVisible(defaultId != ZavSkin::defaultSkinId());
}

SkinPage::SkinPage(IZavForm& dialog)
    : AbstractPage(dialog)
{
    QWidget* host = form();
    // The same choice as SkinPanel::windowSkin, made here because the title is coloured before the
    // panel exists.
    const ZavSkin& skin = qobject_cast<TFoSoundDialog2*>(host)
        ? qobject_cast<TFoSoundDialog2*>(host)->skin()
        : ZavSkinProvider::getInstance().getDefaultSkin();
    lblPage = own(new QLabel(tellora::translate("Change skin"), host));
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setGeometry(402, 76, 350, 30);
    QFont titleFont = lblPage->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    lblPage->setFont(titleFont);
    setColours(lblPage, skin.TrayForeground(), skin.TrayBackground());
    // The title is drawn straight on the host's own background; only its text colour comes from
    // the skin.
    lblPage->setAutoFillBackground(false);
    lblPage->show();
    // The subtracted numbers leave 45 pixels to the right and below. On a host of 1000 by 700 the
    // panel is 553 by 521 and ends at 955 and 655.
    fSkinPanel = own(new SkinPanel(dialog, 402, 134, host->width() - 447, host->height() - 179, false));
    // Needed because the panel's constructor hides it.
    fSkinPanel->show();
}

void SkinPage::fitTexts()
{
    fSkinPanel->fitTexts();
}

void SkinPage::skinChanged(const ZavSkin& skin)
{
    // The panel recolours its own controls; the title belongs to the page and is done here.
    fSkinPanel->skinChanged(skin);
    setColours(lblPage, skin.TrayForeground(), skin.TrayBackground());
    lblPage->setAutoFillBackground(false);
}

} // namespace tellora
