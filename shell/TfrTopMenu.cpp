/*
 * Builds a band of icon tiles from the table of a chosen style and turns clicks and keys on them
 * into action numbers for the host. initialize has to run first, as there are no tiles to fit or
 * enable before it. It calls buildMenu, which fills lists of headers, buttons and labels;
 * fitToWidth then shows as many leading tiles as the width allows and leaves the others to a More
 * tile. Whichever way a tile is used, its number ends in executeAction. State changes reach the
 * buttons through a map of tracked actions that each build fills anew.
 */
#include "shell/TfrTopMenu.h"

#include "common/Translation.h"
#include "shell/RecordingStateDisplay.h"
#include "shell/ShellLook.h"
#include "shell/TopMenuPictures.h"
#include "shell/controls/ButtonFocus.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <set>

namespace tellora {

namespace {

// The actions whose buttons trackedButton can find. An action that onStateChanged is to enable or
// disable must stand here too; without it the lookup gives null, the change is skipped silently
// and the button keeps its state.
bool isTrackedAction(int action)
{
    static const std::set<int> tracked { 1, 6, 7, 17, 19, 21, 22, 30, 50, 86, 87, 88, 89, 207, 950, 957, 958,
        959, 960, 961, 962, 966, 968 };
    return tracked.count(action) > 0;
}

// Makes the coloured ground of a tile, for its picture or its caption. The action number travels
// as a property of the label, where eventFilter reads it back when the label is clicked.
QLabel* tileLabel(QWidget* parent, const QRect& r, int action)
{
    auto* label = new QLabel(parent);
    label->setGeometry(r);
    label->setAlignment(Qt::AlignCenter);
    // A label does not paint its background by default, so without this the Window colour set
    // below would not show.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, ShellLook::kBlue);
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setProperty(kActionProperty, action);
    // A child made after its parent is on screen stays hidden until it is shown, as happens when
    // the menu is rebuilt in an open window.
    label->show();
    return label;
}

// A tile the keyboard reaches (Tab) shows it with a frame in the captions' white; the frame is
// there, unseen, on every tile, so that the icon does not move when it shows.
void styleTileButton(QToolButton* button)
{
    button->setAutoRaise(true);
    button->setAttribute(Qt::WA_TranslucentBackground);
    button->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; margin-top: 1px; "
                                         "background: transparent; padding-bottom: 11px; }"
                                         "QToolButton:focus { border-color: white; }"
                                         "QToolButton:hover { background: rgba(255, 255, 255, 40); }"
                                         "QToolButton:pressed { background: rgba(0, 0, 0, 40); }"));
}

} // namespace

TfrTopMenu::TfrTopMenu(QWidget* owner, IZavForm* host)
    : QFrame(owner)
    , fZavForm(host)
{
    setObjectName(QStringLiteral("frTop"));
    resize(600, 88);
}

TfrTopMenu::~TfrTopMenu()
{
    if (fRecStateDisplay)
        delete fRecStateDisplay;
}

void TfrTopMenu::initialize(int style)
{
    // Looked up before anything is removed, so that an unknown style leaves the present menu as it
    // was.
    const TopMenuTable& table = topMenuTable(style); // raises for an unknown style
    (void)table;
    // The earlier run's tiles go (later, as one of them may be running its click): a window
    // that switches between its narrow and wide menus as it is resized does not pile them up.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child)) {
            // deleteLater acts only once control is back in the event loop, so the old tiles are
            // hidden now to keep them from showing among the new ones. It also leaves the list of
            // children unchanged while this loop walks it.
            w->hide();
            // The diary's recording display keeps its own controls among them.
            if (!fRecStateDisplay)
                w->deleteLater();
        }
    // The More tile was among the controls just hidden. With these pointers null, fitToWidth
    // builds a new one when it is next needed instead of showing the old.
    fMoreButton = nullptr;
    fMoreIcon = nullptr;
    fMoreCaption = nullptr;
    // Must be set before buildMenu, which picks its table by fStyle.
    fStyle = static_cast<TTopMenuVariant>(style);
    buildMenu();
    if (fStyle == tvDiary) {
        fRecStateDisplay = new RecordingStateDisplay(this, QPoint(720, 34), true, nullptr);
        SoundMgr::getInstance().setOnVolumeLevel(
            [d = fRecStateDisplay](QObject* sender, double level) { d->updateLevel(sender, level); });
    }
}

void TfrTopMenu::buildMenu()
{
    const TopMenuTable& table = topMenuTable(fStyle);
    const TopMenuGeometry g = topMenuGeometry(table);
    // These lists still point to controls of the previous build and must be emptied before new
    // ones are added. fButtons, fTileLabels and the table's items share one index, on which
    // fitToWidth and fillMoreMenu rely, so a tile has to be added to both lists or to neither.
    fTracked.clear();
    fButtons.clear();
    fHeaders.clear();
    fTileLabels.clear();
    QFont bold = font();
    bold.setBold(true);
    for (std::size_t i = 0; i < table.groups.size(); ++i) {
        auto* header = new QLabel(translate(table.groups[i]), this);
        header->setObjectName(QStringLiteral("header%1").arg(i));
        header->setGeometry(g.headers[i]);
        header->setAlignment(Qt::AlignCenter);
        header->setAutoFillBackground(true);
        header->setFont(bold);
        QPalette pal = header->palette();
        pal.setColor(QPalette::Window, ShellLook::kDarkBlue);
        pal.setColor(QPalette::WindowText, Qt::white);
        header->setPalette(pal);
        header->show();
        fHeaders.push_back(header);
    }
    for (std::size_t i = 0; i < table.items.size(); ++i) {
        const TTopMenuItem& item = table.items[i];
        QLabel* icon = tileLabel(this, g.icons[i], item.action);
        // A label has no click signal; the filter brings its mouse events to this frame's
        // eventFilter.
        icon->installEventFilter(this);
        // "&&" shows a single ampersand, as the tables write it.
        QString caption = translate(item.caption);
        caption.replace(QLatin1String("&&"), QLatin1String("&"));
        QLabel* text = tileLabel(this, g.captions[i], item.action);
        text->setText(caption);
        text->installEventFilter(this);

        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(item.action));
        button->setGeometry(g.buttons[i]);
        button->setIcon(twoGlyphIcon(topMenuPicture(item.icon)));
        button->setIconSize(QSize(32, 32));
        button->setToolTip(caption);
        styleTileButton(button);
        button->installEventFilter(this);
        button->setProperty(kActionProperty, item.action);
        const int action = item.action;
        connect(button, &QToolButton::clicked, this, [this, action] { executeAction(action, true); });
        button->show();
        // On top of the picture label, the button receives the mouse where the two overlap, and
        // its transparent face lets the label's blue show through.
        button->raise();
        fButtons.push_back(button);
        fTileLabels.emplace_back(icon, text);
        // The map holds one button per action: a second tile with the same tracked action would
        // take the entry, and the first would no longer follow the state.
        if (isTrackedAction(item.action))
            fTracked[item.action] = button;
    }
    // A rebuild at an unchanged width brings no resize event, so the new tiles are fitted here.
    fitToWidth();
}

void TfrTopMenu::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitToWidth();
}

// Works from the table's full geometry each time, not from what is shown now, so tiles hidden by a
// narrow band return when it widens.
void TfrTopMenu::fitToWidth()
{
    // A resize can arrive before initialize has built any tiles.
    if (fButtons.empty())
        return;
    const TopMenuTable& table = topMenuTable(fStyle);
    const TopMenuFit fit = topMenuFit(table, topMenuGeometry(table), width());
    // shownTiles counts from the left: with 8 tiles and shownTiles 5, tiles 0 to 4 stand and 5 to
    // 7 are hidden together with their picture and caption. fillMoreMenu later lists exactly the
    // hidden ones.
    for (std::size_t i = 0; i < fButtons.size(); ++i) {
        const bool shown = i < fit.shownTiles;
        fButtons[i]->setVisible(shown);
        fTileLabels[i].first->setVisible(shown);
        fTileLabels[i].second->setVisible(shown);
    }
    for (std::size_t h = 0; h < fHeaders.size(); ++h) {
        // An empty rectangle means that the header is not shown at this width. The label then
        // keeps its old place, and gets a new one when the header returns.
        fHeaders[h]->setVisible(!fit.headers[h].isEmpty());
        if (!fit.headers[h].isEmpty())
            fHeaders[h]->setGeometry(fit.headers[h]);
    }
    // No More tile is needed at this width. An existing one is hidden and kept for the next
    // narrowing; its three controls are made together, so testing the button answers for all.
    if (fit.moreButton.isEmpty()) {
        if (fMoreButton)
            for (QWidget* w : { static_cast<QWidget*>(fMoreButton), static_cast<QWidget*>(fMoreIcon),
                     static_cast<QWidget*>(fMoreCaption) })
                w->hide();
        return;
    }
    if (!fMoreButton)
        buildMoreTile();
    fMoreIcon->setGeometry(fit.moreIcon);
    fMoreCaption->setGeometry(fit.moreCaption);
    fMoreButton->setGeometry(fit.moreButton);
    // The button comes last so that it is raised above its picture and caption. The call to show
    // is needed as buildMoreTile does not show the new button.
    for (QWidget* w : { static_cast<QWidget*>(fMoreIcon), static_cast<QWidget*>(fMoreCaption),
             static_cast<QWidget*>(fMoreButton) }) {
        w->show();
        w->raise();
    }
}

// Makes the three controls without a place; fitToWidth sets their geometry right after. The action
// 0 on the labels is not run by a click on the caption, because eventFilter opens the menu before
// it reads the property.
void TfrTopMenu::buildMoreTile()
{
    fMoreIcon = tileLabel(this, QRect(), 0);
    fMoreIcon->setText(QStringLiteral("\u00BB"));
    QFont large = font();
    large.setPixelSize(28);
    large.setBold(true);
    fMoreIcon->setFont(large);
    fMoreIcon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    fMoreCaption = tileLabel(this, QRect(), 0);
    fMoreCaption->setText(translate("More"));
    fMoreCaption->installEventFilter(this);
    fMoreButton = new QToolButton(this);
    fMoreButton->setObjectName(QStringLiteral("buttonMore"));
    fMoreButton->setToolTip(translate("More"));
    styleTileButton(fMoreButton);
    fMoreButton->installEventFilter(this);
    // The menu opens on the press itself, so no action is connected to the button's click.
    fMoreButton->setPopupMode(QToolButton::InstantPopup);
    // The arrow a button with a menu draws has no place on a tile: the picture says it.
    fMoreButton->setStyleSheet(
        fMoreButton->styleSheet() + QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // Owned by the button, the menu goes with it when the tiles are removed.
    auto* menu = new QMenu(fMoreButton);
    fMoreButton->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &TfrTopMenu::fillMoreMenu);
}

void TfrTopMenu::fillMoreMenu()
{
    // The entries are made anew at each opening, so they follow the present width and the buttons'
    // present enabled state.
    QMenu* menu = fMoreButton->menu();
    menu->clear();
    // Tiles of different groups may share a caption (a photo's Delete and a comment's): each
    // entry stands under the name of its group, as the tile stands under its header.
    const TopMenuTable& table = topMenuTable(fStyle);
    // No group has the number -1, so the first hidden tile of a group starts a section. Hidden
    // tiles of groups 1, 1, 2 give section 1 with two entries, then section 2 with one. Only the
    // last group is remembered, so a group whose tiles were not adjacent in the table would be
    // headed twice.
    int listedGroup = -1;
    for (std::size_t i = 0; i < fButtons.size(); ++i) {
        QToolButton* b = fButtons[i];
        // isHidden tells whether the tile itself was hidden by fitToWidth; isVisible would also be
        // false for every tile while the window is not on screen.
        if (!b->isHidden())
            continue;
        const int group = i < table.items.size() ? table.items[i].group : -1;
        if (group != listedGroup && group >= 0 && group < static_cast<int>(fHeaders.size())) {
            menu->addSection(fHeaders[static_cast<std::size_t>(group)]->text());
            listedGroup = group;
        }
        QAction* entry = menu->addAction(b->icon(), b->toolTip());
        entry->setEnabled(b->isEnabled());
        const int action = b->property(kActionProperty).toInt();
        connect(entry, &QAction::triggered, this, [this, action] { executeAction(action, true); });
    }
}

QToolButton* TfrTopMenu::trackedButton(int action) const
{
    auto it = fTracked.find(action);
    return it == fTracked.end() ? nullptr : it->second;
}

bool TfrTopMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* tile = qobject_cast<QToolButton*>(watched)) {
        // Return and Enter press the focused tile, as Space does any button.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Space is passed on to the button's own handling.
            if (key->key() != Qt::Key_Space && pressesButton(*key)) {
                if (tile->isEnabled())
                    tile->click();
                // The key is consumed even when the tile is disabled, so that Enter does not
                // travel on to the window.
                return true;
            }
        }
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Tested before the action property, since the More caption carries a 0 there that would
        // otherwise be taken for an action.
        if (fMoreButton && watched == fMoreCaption) {
            fMoreButton->showMenu();
            return true;
        }
        const QVariant action = watched->property(kActionProperty);
        if (action.isValid())
            labelClicked(action.toInt());
    }
    return QFrame::eventFilter(watched, event);
}

// The labels stay enabled when their button is not, so the button's state decides whether the
// click counts. The first visible button with the action settles it, even when it is disabled.
void TfrTopMenu::labelClicked(int action)
{
    for (QToolButton* b : fButtons)
        if (b->isVisible() && b->property(kActionProperty).toInt() == action) {
            if (b->isEnabled())
                executeAction(action, false);
            return;
        }
}

void TfrTopMenu::executeAction(int actionId, bool async)
{
    if (fZavForm)
        fZavForm->executeAction(actionId, async);
}

void TfrTopMenu::setNeedToSavePlayList(bool value)
{
    if (QToolButton* save = trackedButton(966))
        save->setEnabled(value);
    // Kept even when the variant has no button for action 966, so NeedToSavePlayList still answers
    // correctly.
    fNeedToSavePlaylist = value;
}

// Derives a few conditions from the state and the sound, then sets the tracked buttons by them. A
// null sound counts as having neither file nor images. A null state counts as not idle but also as
// not recording, so 86 to 89 are enabled while the actions that need idle are disabled.
void TfrTopMenu::onStateChanged(SoundMgrState* newState, const ISoundTrackPtr& sound)
{
    if (fRecStateDisplay)
        fRecStateDisplay->onStateChanged(newState);
    const bool hasFile = sound && sound->getClassification() != nullptr;
    bool hasImages = false;
    // Content is a file or a non-empty attachment. Without a file but with 2 images in the
    // attachment, an idle state enables 21 and 50, while 22 stays disabled as it asks for the file
    // itself.
    bool hasContent = hasFile;
    if (sound && sound->getAttachment()) {
        hasImages = sound->getAttachment()->getImageCount() > 0;
        hasContent = hasFile || !sound->getAttachment()->isEmpty();
    }
    const bool idle = newState && newState->isIdle();
    const bool notRecording = !(newState && newState->isInTake());
    const bool editable = hasContent && idle;
    // Actions that the current variant lacks are passed over, so the lists below can name actions
    // of different variants.
    auto enable = [this](int action, bool value) {
        if (QToolButton* b = trackedButton(action))
            b->setEnabled(value);
    };
    for (int a : { 86, 87, 88, 89 })
        enable(a, notRecording);
    for (int a : { 958, 959, 950 })
        enable(a, hasImages);
    enable(21, editable);
    enable(50, editable);
    enable(22, idle && hasFile);
    // In this variant 6, 30 and 957 depend on images, elsewhere on any content: an idle sound with
    // a file and no images has them disabled here and enabled in the others.
    if (fStyle == tvFoto) {
        for (int a : { 6, 30, 957 })
            enable(a, idle && hasImages);
        enable(961, idle);
        enable(960, idle);
        enable(207, hasImages && notRecording);
        enable(968, editable);
    } else {
        for (int a : { 6, 30, 957 })
            enable(a, editable);
    }
    for (int a : { 19, 7, 1, 17 })
        enable(a, idle);
}

} // namespace tellora
