/*
 * Offers the window's actions as two columns of buttons and refits them to the form's size, the
 * captions and the skin. buildMenuPage works down each column, placing an entry under the widget
 * that the call before it returned. Button and icon carry their action number in the "Tag"
 * property, from which menuEntryClick learns what to run and enableEntries which entry to grey.
 * placeForFormSize settles the right column, the divider and the teaser; it runs after building,
 * on showing, after fitTexts has changed widths and when the form is resized.
 */
#include "addin-pages/MenuPage.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/SkinApplication.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/Translation.h"
#include "shell/UpdateCheck.h"
#include "shell/ZavSkin.h"
#include "shell/controls/GlyphBuilder.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IZavForm.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

namespace tellora {

namespace {

constexpr int kLeftColumn = 402;
constexpr int kRightColumn = 660;
constexpr int kIconSpace = 28;
constexpr int kEntryGap = 10;
constexpr int kSubHeadingGap = 35;
// Shared by the entry's Tag and the search in enableEntries, so the two stay in step.
constexpr int kSaveAsMp3 = 4;
// Headings and entries at the ordinary size.
constexpr int kMenuHeadingWidth = 220;
constexpr int kMenuHeadingHeight = 20;
constexpr int kMenuEntryWidth = 100;
constexpr int kIconGap = 8;
// The divider stands this far left of the right column where the tray has its full width.
constexpr int kDividerGap = 46;
// The tray's edge on the right and below, with a margin inside it.
constexpr int kTrayEdge = 33;
constexpr int kEdgeMargin = 10;
// The teaser at the bottom of the tray, where the page has room for it.
constexpr int kTeaserLeft = 75;
// The teaser's top is 472 on a form 640 high, which leaves 168 down to the form's bottom;
// placeForFormSize keeps that distance at other heights.
constexpr int kTeaserBottomGap = 640 - 472;
constexpr int kTeaserHeight = 136;
constexpr int kTeaserWidth = 799;

// A plain QWidget fills itself with its palette's Window colour only while autoFillBackground is
// on; without it the line would not show.
void paintDivider(QWidget* divider, TColor colour)
{
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, colorToQColor(colour));
    divider->setPalette(palette);
    divider->setAutoFillBackground(true);
}

} // namespace

MenuPage::MenuPage(IZavForm& dialog)
    : AbstractPage(dialog)
{
    buildMenuPage();
}

// Records the label in fHeadings, where fitTexts and placeForFormSize find it. Its column is told
// later by its x alone.
QLabel* MenuPage::heading(int left, int top, const char* text)
{
    QLabel* made = createBoldLabel(
        tellora::translate(text), QRect(left, top, kMenuHeadingWidth, kMenuHeadingHeight), 11);
    fHeadings.push_back(made);
    return made;
}

void MenuPage::buildMenuPage()
{
    lblPage = createPageTitle(tellora::translate("Menu Navigator"));

    QWidget* below = heading(kLeftColumn, kPageContentTop, "Current message");
    below->setObjectName(QStringLiteral("lblCurrentMessage"));
    below = addMenuEntry(below, true, "EMAIL", 6, "Send via email");
    below = addMenuEntry(below, true, "FACEBOOK16", 30, "Upload to Facebook");
    below = addMenuEntry(below, true, "TRANSCRIPT", 13, "Speech to text");
    below = addMenuEntry(below, true, nullptr, 40, "Change skin");
    below = addMenuEntry(below, true, "EXPORT", 3, "Save to file");
    below = addMenuEntry(below, true, nullptr, kSaveAsMp3, "Save as Mp3 file");
    below = addSubHeading(below, "More functions");
    addMenuEntry(below, true, nullptr, 60, "Sound effects");

    below = heading(kRightColumn, kPageContentTop, "Select module");
    below->setObjectName(QStringLiteral("lblSelectModule"));
    below = addMenuEntry(below, false, "EXPORT", 2, "Voice messages");
    below = addSubHeading(below, "Administration");
    below = addMenuEntry(below, false, "OPTIONS", 7, "Options");
    below = addMenuEntry(below, false, "BTN_HELP", 70, "Help");
    below = addMenuEntry(below, false, "CHECK_UPDATE", kCheckForUpdates, "Check for updates");
    addMenuEntry(below, false, "HOME", 71, "Website...");

    shapeVerticalLine = own(new QWidget(form()));
    shapeVerticalLine->setObjectName(QStringLiteral("shapeVerticalLine"));
    shapeVerticalLine->setGeometry(614, kPageContentTop, 1, 355);
    paintDivider(shapeVerticalLine, hostSkin().TrayForeground());

    imgTeaser = own(new QLabel(form()));
    imgTeaser->setObjectName(QStringLiteral("imgTeaser"));
    imgTeaser->setGeometry(kTeaserLeft, 472, kTeaserWidth, kTeaserHeight);
    const QImage& teaser = ZavSkinProvider::getTeaserMenu();
    if (!teaser.isNull())
        imgTeaser->setPixmap(QPixmap::fromImage(teaser));
    // Puts the teaser beneath its siblings, so that where they overlap it does not cover the
    // entries.
    imgTeaser->lower();
    enableEntries();
    // Needs the entries, headings, divider and teaser to exist. The event filter is installed
    // after it, so that no resize reaches placeForFormSize before they do.
    placeForFormSize();
    form()->installEventFilter(this);
}

void MenuPage::placeForFormSize()
{
    // The right column moves left where the tray is narrower than it was drawn for (a small
    // screen's work area), as far as its widest entry needs.
    // Where even that leaves no room beside the left column, the right column's icons give way
    // to their buttons, which do the same.
    int leftColumnRight = 0;
    int buttonWidth = 0;
    int iconWidth = 0;
    for (const Entry& entry : fEntries)
        if (entry.iconOnLeft) {
            leftColumnRight = std::max(leftColumnRight, entry.button->geometry().right() + 1);
        } else {
            buttonWidth = std::max(buttonWidth, entry.button->width());
            iconWidth = std::max(iconWidth, kIconGap + entry.icon->width());
        }
    int headingWidth = 0;
    for (QLabel* label : fHeadings)
        if (label->x() >= fRightColumnLeft)
            headingWidth = std::max(headingWidth, label->sizeHint().width());
    // For example, take buttons 150 wide, shorter headings, a left column ending at 580 and a form
    // 800 wide: the limit is 757. With icons the column needs 150 + 8 + 23 = 181 and would start
    // at 576, short of 580 + 10, so the icons go. The column then takes 150 and starts at 607.
    const int rightLimit = form()->width() - kTrayEdge - kEdgeMargin;
    const bool icons
        = rightLimit - std::max(headingWidth, buttonWidth + iconWidth) >= leftColumnRight + kEdgeMargin;
    const int columnWidth = std::max(headingWidth, buttonWidth + (icons ? iconWidth : 0));
    const int left = std::min(kRightColumn, rightLimit - columnWidth);
    // Counted from where the column stands now, so a second call at the same size moves nothing.
    const int shift = left - fRightColumnLeft;
    if (shift != 0) {
        for (const Entry& entry : fEntries)
            if (!entry.iconOnLeft) {
                entry.button->move(entry.button->pos() + QPoint(shift, 0));
                entry.icon->move(entry.icon->pos() + QPoint(shift, 0));
            }
        for (QLabel* label : fHeadings)
            if (label->x() >= fRightColumnLeft)
                label->move(label->pos() + QPoint(shift, 0));
        // Set after the headings have moved, because the loop above picks them by the old value.
        fRightColumnLeft = left;
    }
    // A resize can arrive while the page is hidden; testing visible() keeps it from showing icons,
    // or the teaser further down, on a page that is not shown.
    for (const Entry& entry : fEntries)
        if (!entry.iconOnLeft)
            entry.icon->setVisible(visible() && icons && entry.hasIcon);
    // The divider keeps its distance from the right column, but where the column moved close to
    // the left one, it stands halfway between them.
    shapeVerticalLine->move(
        std::max(fRightColumnLeft - kDividerGap, (leftColumnRight + fRightColumnLeft) / 2),
        shapeVerticalLine->y());
    // The teaser stays at the tray's bottom, within its right edge, and shows only below the
    // entries: on a short tray it gives way to them.
    const int teaserTop = form()->height() - kTeaserBottomGap;
    // The width stops at 0 on a form too narrow to reach the teaser's left edge.
    imgTeaser->setGeometry(kTeaserLeft, teaserTop,
        std::max(0, std::min(kTeaserWidth, form()->width() - kTrayEdge - kTeaserLeft)), kTeaserHeight);
    int entriesBottom = 0;
    for (const Entry& entry : fEntries)
        entriesBottom = std::max(entriesBottom, entry.button->geometry().bottom());
    const bool room = teaserTop > entriesBottom + kEntryGap;
    imgTeaser->setVisible(visible() && room && !imgTeaser->pixmap().isNull());
}

// Places one entry below the given widget and returns the widget the next one hangs from: the icon
// in the left column, the button in the right one. In both cases that widget's x is the column's
// edge, which addSubHeading relies on too.
QWidget* MenuPage::addMenuEntry(
    QWidget* previous, bool iconOnLeft, const char* iconResource, int action, const char* text)
{
    const ZavSkin& skin = hostSkin();
    TOzSpeedButton* button = own(skin.ButtonBuilder().createButton(form(), kMenuEntryWidth, true));
    button->setObjectName(QStringLiteral("menuEntry%1").arg(action));
    // With a left column at 402 the button goes to 430 and its icon back to 402. The icon starts 5
    // below the button's top and is 18 high, so the next button follows 5 + 18 + 10 = 33 lower,
    // whatever the button's height. In the right column it follows 10 below the button itself.
    button->move(iconOnLeft ? previous->x() + kIconSpace : previous->x(),
        previous->y() + previous->height() + kEntryGap);
    button->setCaption(tellora::translate(text));
    button->setProperty("Tag", action);
    skin_application::applyToComponent(skin, button);
    connect(button, &TOzSpeedButton::OnClick, this, [this, button] { menuEntryClick(button); });

    auto* icon = own(new OzBiColorTransButton(form(), kTrayIconColour));
    icon->setObjectName(QStringLiteral("menuIcon%1").arg(action));
    icon->setGeometry(iconOnLeft ? button->x() - kIconSpace : button->geometry().right() + 1 + kIconGap,
        button->y() + 5, 23, 18);
    icon->setProperty("Tag", action);
    if (!iconResource) {
        // Hidden, the icon still has its geometry and so can anchor the next entry.
        icon->hide();
    } else {
        icon->setGlyph(QImage(QStringLiteral(":/addin-pages/%1.png").arg(QLatin1String(iconResource))));
        icon->changeForegroundColor(skin.TrayForeground());
        connect(icon, &OzBiColorTransButton::OnClick, this, [this, icon] { menuEntryClick(icon); });
    }
    fEntries.push_back({ button, icon, iconOnLeft, iconResource != nullptr });
    return iconOnLeft ? static_cast<QWidget*>(icon) : button;
}

QWidget* MenuPage::addSubHeading(QWidget* previous, const char* text)
{
    return heading(previous->x(), previous->y() + previous->height() + kSubHeadingGap, text);
}

// The base call comes first, as placeForFormSize decides by visible() which icons and whether the
// teaser show.
void MenuPage::showComponents()
{
    AbstractPage::showComponents();
    enableEntries();
    placeForFormSize();
}

void MenuPage::onStateChanged(SoundMgrState* newState)
{
    AbstractPage::onStateChanged(newState);
    enableEntries();
}

// Finds button and icon alike, since both carry the Tag; a component without one reads as 0 and is
// passed over. The sound is looked up at each call, so this has to run again when the sound or its
// state may have changed.
void MenuPage::enableEntries()
{
    const bool mp3 = SoundDialogActions::canSaveAsMp3(getDialog().getSound());
    for (QObject* owned : components())
        if (owned->property("Tag").toInt() == kSaveAsMp3)
            if (auto* entry = qobject_cast<QWidget*>(owned))
                entry->setEnabled(mp3);
}

void MenuPage::menuEntryClick(QObject* sender)
{
    if (!qobject_cast<QWidget*>(sender))
        return;
    const int action = sender->property("Tag").toInt();
    if (action == kCheckForUpdates)
        UpdateCheck::checkForUpdate(true);
    else
        executeAction(action, true);
}

void MenuPage::fitTexts()
{
    for (QLabel* label : fHeadings)
        page_look::fitLabel(label, QSize(kMenuHeadingWidth, kMenuHeadingHeight));
    // The widest need is found over both columns before a width is set, so a long caption further
    // down also widens the buttons above it.
    const GlyphBuilder& builder = hostSkin().ButtonBuilder();
    int width = 0;
    for (const Entry& entry : fEntries)
        width = std::max(width, page_look::fittedButtonWidth(*entry.button, builder, kMenuEntryWidth));
    for (const Entry& entry : fEntries) {
        page_look::setButtonWidth(entry.button, builder, width);
        if (!entry.iconOnLeft)
            entry.icon->move(entry.button->geometry().right() + 1 + kIconGap, entry.icon->y());
    }
    // Comes last, because it measures the button widths set above.
    placeForFormSize();
}

void MenuPage::skinChanged(const ZavSkin& skin)
{
    // paintDivider colours the divider through its Window role, so the loop below leaves it out.
    paintDivider(shapeVerticalLine, skin.TrayForeground());
    for (QObject* control : components()) {
        // The icons keep the colour they were made in.
        if (control == shapeVerticalLine || control == imgTeaser
            || qobject_cast<OzBiColorTransButton*>(control))
            continue;
        skin_application::applyToComponent(skin, control);
    }
}

bool MenuPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        placeForFormSize();
    // The page only listens: the resize is not consumed here, and the base class gives the result.
    return AbstractPage::eventFilter(watched, event);
}

} // namespace tellora
