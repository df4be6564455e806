/*
 * Puts a heading, a picture that works as three buttons, its captions and, unless mini, a list of
 * uses straight onto the owner widget, and turns a mouse release on the picture into an action
 * number for the callback. The constructor places everything at its ordinary size. fitTexts later
 * works the geometry out again from the owner's present width, from top to bottom, each row
 * starting where the one above ended. keepUsesBelow sets a limit for the uses and runs that same
 * pass. The controls are all entered in fControls, through which they are shown, skinned and
 * deleted together.
 */
#include "addin-pages/FotoTeaser.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/PanelTexts.h"
#include "addin-pages/SkinApplication.h"
#include "common/ProgramFolders.h"
#include "shell/ShellLook.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>

namespace tellora {

namespace {

// The captions under the picture at the ordinary size, each centred on its third of it.
constexpr QSize kCaptionSize(100, 30);
// The lefts start at kPictureLeft and step by 150, the value of kCaptionThird. fitTexts scales
// their distance from that edge, so the three constants have to change together.
constexpr int kCaptionLefts[] = { 35, 185, 335 };
// The headings' height and a use's line at the ordinary size.
constexpr int kTeaserHeadingHeight = 30;
constexpr int kUseHeight = 16;
// The picture's left edge, and the margin kept free at the owner's right edge.
constexpr int kPictureLeft = 35;
constexpr int kRightMargin = 8;
// Each caption is centred on its third of the picture, this wide at the picture's own size.
constexpr int kCaptionThird = 150;

} // namespace

// Each part is placed from the geometry of the one before it, so the order of creation matters.
// The owner's width is not looked at here; a narrow owner is taken into account only once fitTexts
// runs.
FotoTeaser::FotoTeaser(
    QWidget* owner, const ZavSkin& skin, QRect bounds, TExecuteActionEvent onAction, bool mini)
    : QObject(owner)
    , fOwner(owner)
    , fOnTeaserAction(std::move(onAction))
{
    setObjectName(QStringLiteral("teaser"));
    lblTitle = label(QStringLiteral("lblTitle"), panelText("Enrich your message with photos"), 14, true);
    lblTitle->move(bounds.left(), bounds.top());
    lblTitle->resize(lblTitle->sizeHint().width(), kTeaserHeadingHeight);

    imgThumbs = new QLabel(owner);
    imgThumbs->setObjectName(QStringLiteral("imgThumbs"));
    imgThumbs->setAttribute(Qt::WA_TranslucentBackground);
    const QPixmap picture(picturePath());
    fPicture = picture;
    if (picture.isNull()) {
        // Without the picture file a strip 100 by 5 stands in, so the captions still have
        // something to hang from. fPicture stays null, which makes fitTexts keep the scale at 1.
        imgThumbs->setGeometry(35, lblTitle->geometry().bottom() + 1 + 13, 100, 5);
    } else {
        imgThumbs->setPixmap(picture);
        imgThumbs->setGeometry(QRect(QPoint(35, lblTitle->geometry().bottom() + 1 + 13), picture.size()));
    }
    imgThumbs->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no click signal, so the teaser watches the label's events in eventFilter.
    imgThumbs->installEventFilter(this);
    fControls.append(imgThumbs);

    // bottom() is the last row inside a rectangle, hence the + 1. With the heading at 0 and 30
    // high, the picture starts at 43; if it is 5 high, its last row is 47 and the captions start
    // at 58.
    const int captionTop = imgThumbs->geometry().bottom() + 1 + 10;
    struct Caption {
        QLabel** field;
        const char* name;
        const char* text;
        int left;
    };
    const Caption captions[] = {
        { &lblFolders, "lblFolders", "From your \\\\nphoto folders..", kCaptionLefts[0] },
        { &lblScreenshot, "lblScreenshot", "..or capture \\\\nyour screen, or..", kCaptionLefts[1] },
        { &lblCards, "lblCards", "..select from our \\\\nfree e-cards", kCaptionLefts[2] },
    };
    for (const Caption& c : captions) {
        *c.field = label(QLatin1String(c.name), panelText(c.text), 8, false);
        (*c.field)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        (*c.field)->setGeometry(QRect(QPoint(c.left, captionTop), kCaptionSize));
    }

    // With mini, lblPerfect stays null and fUses empty; fitTexts takes the null heading as its
    // sign to stop after the captions.
    if (!mini) {
        lblPerfect = label(QStringLiteral("lblPerfect"), panelText("It's perfect for"), 14, true);
        lblPerfect->move(bounds.left(), lblFolders->geometry().bottom() + 1 + 50);
        lblPerfect->resize(lblPerfect->sizeHint().width(), kTeaserHeadingHeight);
        // The mail and social-network icons are the build's pictures, the diary's is drawn here;
        // each button is as large as its picture.
        struct Use {
            OzBiColorTransButton** button;
            QLabel** text;
            const char* buttonName;
            const char* textName;
            QImage glyph;
            TColor drawnIn;
            int gap;
            const char* caption;
        };
        // The e-mail row has to stay first: every text's left edge is read from btnEmail, which is
        // set in the first round of the loop.
        const Use uses[] = {
            { &btnEmail, &lblUses1, "btnEmail", "lblUses1", trayIcon("EMAIL"), kTrayIconColour, 10,
                "emailing photos with audio (automatically adjusts photo size)" },
            { &btnFacebook, &lblUses2, "btnFacebook", "lblUses2", trayIcon("FACEBOOK16"), kTrayIconColour, 5,
                "uploading to facebook (as a Flash movie to your wall, a friend's wall etc.)" },
            { &btnDiary, &lblUses3, "btnDiary", "lblUses3", panelGlyph(PanelGlyph::Calendar), 0, 5,
                "adding to your diary entries (enriches your audio diary)" },
        };
        int rowTop = lblPerfect->geometry().bottom() + 1;
        for (const Use& u : uses) {
            OzBiColorTransButton* button = icon(QLatin1String(u.buttonName), u.glyph, u.drawnIn);
            button->move(35, rowTop + u.gap);
            *u.button = button;
            // Every text stands 8 right of the first icon.
            const int textLeft = (btnEmail->geometry().right() + 1) + 8;
            *u.text = label(QLatin1String(u.textName), panelText(u.caption), 8, false);
            (*u.text)->move(textLeft, button->y() + 3);
            (*u.text)->resize((*u.text)->sizeHint().width(), kUseHeight);
            rowTop = button->geometry().bottom() + 1;
            // The gap is kept with the pair so that fitTexts can stack the rows again with the
            // same spacing.
            fUses.push_back({ button, *u.text, u.gap });
        }
    }
    // Comes last because it walks fControls, which must be complete by then.
    skinChanged(skin);
}

// fControls holds plain pointers, so no other code may delete one of these widgets while the
// teaser still uses it.
FotoTeaser::~FotoTeaser()
{
    // The controls stand on the owner's surface but belong to the teaser.
    qDeleteAll(fControls);
}

QString FotoTeaser::picturePath()
{
    return programDirectory()->FullName() + QStringLiteral("/images/FotoTeaser.png");
}

// The right third is tested first, since an x past two thirds is past one third as well. For a
// width of 450, x up to 150 gives 960, 151 to 300 gives 961 and anything above gives 962. A
// negative x counts as the left third.
int FotoTeaser::actionAt(int x, int width)
{
    if (x > 2 * width / 3)
        return ActionGreetingCard;
    if (x > width / 3)
        return ActionScreenshot;
    return ActionAddPictures;
}

QLabel* FotoTeaser::label(const QString& name, const QString& text, int pointSize, bool bold)
{
    auto* l = new QLabel(text, fOwner);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QFont f = ShellLook::formFont();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    fControls.append(l);
    return l;
}

// An empty glyph still gives a button of 23 by 18, so the rows below keep their places.
OzBiColorTransButton* FotoTeaser::icon(const QString& name, const QImage& glyph, TColor drawnIn)
{
    auto* b = new OzBiColorTransButton(fOwner, drawnIn);
    b->setObjectName(name);
    b->resize(glyph.isNull() ? QSize(23, 18) : glyph.size());
    b->setGlyph(glyph);
    fControls.append(b);
    return b;
}

// Captions may wrap to different heights in fitTexts, so the lowest of the three counts. The value
// is that of the last layout.
int FotoTeaser::captionsBottom() const
{
    return std::max({ lblFolders->geometry().bottom(), lblScreenshot->geometry().bottom(),
        lblCards->geometry().bottom() });
}

// Can be run again at any width: wrapping is switched off before each text is measured, so a text
// that wrapped on a narrow owner returns to one line when there is room.
void FotoTeaser::fitTexts()
{
    // On a narrow owner (a small screen's tray) the heading wraps, and the picture shrinks to the
    // room there is, its captions with it; they wrap where their third is too narrow for them.
    lblTitle->setWordWrap(false);
    page_look::fitLabel(lblTitle, QSize(0, kTeaserHeadingHeight));
    const int titleRoom = std::max(1, fOwner->width() - lblTitle->x() - kRightMargin);
    if (lblTitle->width() > titleRoom) {
        lblTitle->setWordWrap(true);
        lblTitle->resize(titleRoom, lblTitle->heightForWidth(titleRoom));
    }
    double scale = 1.0;
    if (!fPicture.isNull()) {
        const int pictureRoom = std::max(1, fOwner->width() - kPictureLeft - kRightMargin);
        // Never enlarges. A picture 450 wide on an owner 268 wide has 268 - 35 - 8 = 225 of room,
        // so the scale is 0.5.
        scale = std::min(1.0, double(pictureRoom) / fPicture.width());
        const QSize size = (QSizeF(fPicture.size()) * scale).toSize();
        // Scales only when the size changes, and from the full-size fPicture, so repeated resizing
        // does not blur the picture further.
        if (imgThumbs->size() != size) {
            imgThumbs->setPixmap(scale < 1.0
                    ? fPicture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : fPicture);
            imgThumbs->resize(size);
        }
    }
    imgThumbs->move(imgThumbs->x(), lblTitle->geometry().bottom() + 1 + 13);
    const int captionTop = imgThumbs->geometry().bottom() + 1 + 10;
    QLabel* const captions[] = { lblFolders, lblScreenshot, lblCards };
    const int third = int(kCaptionThird * scale);
    for (size_t i = 0; i < std::size(captions); ++i) {
        QLabel* caption = captions[i];
        caption->setWordWrap(false);
        QSize size = kCaptionSize.expandedTo(caption->sizeHint());
        // The 4 keeps neighbouring captions apart. At scale 0.5 a third is 75, so even the least
        // width of 100 is too much and the caption wraps at 71.
        if (size.width() > third - 4) {
            const int width = std::max(1, third - 4);
            caption->setWordWrap(true);
            size = QSize(width, std::max(kCaptionSize.height(), caption->heightForWidth(width)));
        }
        // The caption's middle moves with the scale while its own width does not. The first middle
        // is 35 + 50 = 85 at full size and 35 + 25 = 60 at scale 0.5.
        const int middle
            = kPictureLeft + int((kCaptionLefts[i] - kPictureLeft + kCaptionSize.width() / 2) * scale);
        // No further right than the owner's edge.
        const int left = std::min(middle - size.width() / 2, fOwner->width() - 2 - size.width());
        caption->setGeometry(left, captionTop, size.width(), size.height());
    }
    if (!lblPerfect)
        return;
    // fUsesTop is 0 until keepUsesBelow is called, and then the captions alone decide.
    lblPerfect->move(lblPerfect->x(), std::max(captionsBottom() + 1 + 50, fUsesTop));
    page_look::fitLabel(lblPerfect, QSize(0, kTeaserHeadingHeight));
    int rowTop = lblPerfect->geometry().bottom() + 1;
    for (const Use& use : fUses) {
        use.button->move(use.button->x(), rowTop + use.gap);
        QLabel* text = use.text;
        // Measured on one line: a wrapped label's size hint is not its line's width.
        text->setWordWrap(false);
        const int room = std::max(1, fOwner->width() - kRightMargin - text->x());
        const bool wraps = text->sizeHint().width() > room;
        text->setWordWrap(wraps);
        text->setGeometry(text->x(), use.button->y() + 3, wraps ? room : text->sizeHint().width(),
            wraps ? text->heightForWidth(room) : std::max(kUseHeight, text->sizeHint().height()));
        // A text taller than one line pushes the next row down by the excess: one 32 high adds 16.
        rowTop = use.button->geometry().bottom() + 1 + std::max(0, text->height() - kUseHeight);
    }
}

// The limit stays in force for later fitTexts calls too. In a mini teaser it has no effect beyond
// the new layout.
void FotoTeaser::keepUsesBelow(int top)
{
    // The owner's width may have changed as well: the texts follow it.
    fUsesTop = top;
    fitTexts();
}

// fShown records what was asked for, so isShown can be true while the owner itself is hidden.
void FotoTeaser::showComponents(bool visible)
{
    fShown = visible;
    for (QWidget* control : fControls)
        control->setVisible(visible);
}

void FotoTeaser::skinChanged(const ZavSkin& skin)
{
    for (QWidget* control : fControls)
        skin_application::applyToComponent(skin, control);
}

bool FotoTeaser::eventFilter(QObject* watched, QEvent* event)
{
    // The position is relative to the label and is compared with its present width, so the thirds
    // follow a picture that was shrunk. Without a callback the event goes on to the label as
    // usual.
    if (watched == imgThumbs && event->type() == QEvent::MouseButtonRelease && fOnTeaserAction) {
        const auto* release = static_cast<QMouseEvent*>(event);
        fOnTeaserAction(actionAt(release->position().toPoint().x(), imgThumbs->width()), false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tellora
