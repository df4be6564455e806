/*
 * Builds the rows of follow-up actions top to bottom, each placed from the geometry of the one
 * above, then keeps them apart as captions, fonts and width change. The webmail setting in
 * AppProps drives the e-mail row: showWebmailChoice reads it, sets texts and visibility and ends
 * in fitTexts, which redoes the layout from the buttons outwards. Clicks end in the host's
 * executeAction with an action number, except when the mail text is copied to the clipboard here.
 * The layout methods use the controls without null checks, so they may run only once the
 * constructor has made them.
 */
#include "addin-pages/RecordingDonePanel.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/RecordingPageRules.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundAttachment.h"
#include "wizards/EmailMgr.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QVariant>

#include <algorithm>

namespace tellora {

namespace rules = recording_page_rules;

namespace {

// The width a button is created with, and the one handed to fitButton when captions are fitted.
constexpr int kButtonWidth = 120;
constexpr int kDoneHeadingHeight = 12;
constexpr int kRadioMinWidth = 60;
// The numbers handed to the host's executeAction; the Facebook and Flash controls carry theirs in
// the "Tag" property, which runTag reads back.
constexpr int kEmailAction = 6;
constexpr int kFacebookAction = 30;
constexpr int kFlashAction = 31;

// A missing sound or a sound without an attachment counts as having no photos.
bool hasPhotos(const ISoundTrackPtr& sound)
{
    const SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
    return attachment && attachment->getImageCount() > 0;
}

// The social network's mark, drawn in the icon's initial colour on white for the two-colour
// button to recolour.
QImage facebookGlyph()
{
    QImage glyph(QStringLiteral(":/addin-pages/FACEBOOK16.png"));
    return glyph.isNull() ? QImage(18, 18, QImage::Format_RGB32) : glyph;
}

} // namespace

RecordingDonePanel::RecordingDonePanel(
    QWidget* aOwner, IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight)
    : QFrame(aOwner)
    , fDlg(dlg)
{
    setObjectName(QStringLiteral("panDone"));
    setFrameShape(QFrame::NoFrame);
    setGeometry(aLeft, aTop, aWidth, aHeight);
    const ZavSkin& skin = page_look::hostSkin(dlg);

    lblDone = page_look::label(this, "lblDone", translate("Next actions"), 8, true);
    // QRect's bottom() and right() are the last pixel inside, so the layout adds 1 before each
    // gap: this heading ends at 11, and the button below it starts at 11 + 1 + 18 = 30.
    lblDone->setGeometry(8, 0, width(), kDoneHeadingHeight);

    btnEmail
        = button(skin, "btnEmail", "Send via email", kEmailAction, lblDone->geometry().bottom() + 1 + 18);
    lblEmail = besideLabel("lblEmail", btnEmail, QString());
    lblEmail->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hint is long: it wraps within the panel rather than run past its edge.
    lblEmail->setWordWrap(true);
    connect(btnEmail, &TOzSpeedButton::OnClick, this, &RecordingDonePanel::emailClick);

    checkWebmail = new QCheckBox(translate("I use webmail"), this);
    checkWebmail->setObjectName(QStringLiteral("checkWebmail"));
    checkWebmail->setGeometry(
        lblEmail->x(), btnEmail->geometry().bottom() + 1 + 2, width() - lblEmail->x(), 20);
    checkWebmail->setChecked(AppProps::useWebmail());
    // clicked comes from the user only, unlike toggled, so the setChecked above does not write the
    // setting back.
    connect(checkWebmail, &QCheckBox::clicked, this, &RecordingDonePanel::webmailClick);
    rbFilePath = new QRadioButton(translate("File path"), this);
    rbFilePath->setObjectName(QStringLiteral("rbFilePath"));
    // Radio buttons under one parent exclude each other, so these two form a pair without a button
    // group.
    rbFilePath->setChecked(true);
    rbBodyText = new QRadioButton(translate("Text"), this);
    rbBodyText->setObjectName(QStringLiteral("rbBodyText"));
    placeRadioButtons();

    btnFacebook = button(skin, "btnFacebook", "Upload to Facebook", kFacebookAction,
        checkWebmail->geometry().bottom() + 1 + 18);
    // The 23 is the room placeBesideLabel tries to leave free at the right for the icon made next.
    lblFacebook = besideLabel(
        "lblFacebook", btnFacebook, translate("Uploads your audio message \\\\nto your facebook wall"), 23);
    connect(btnFacebook, &TOzSpeedButton::OnClick, this, [this] { runTag(btnFacebook); });
    icoFacebook = new OzBiColorTransButton(this, skin.TrayForeground());
    icoFacebook->setObjectName(QStringLiteral("icoFacebook"));
    icoFacebook->setGeometry(lblFacebook->geometry().right() + 1 + 8, btnFacebook->y() + 4, 18, 18);
    icoFacebook->setGlyph(facebookGlyph());
    icoFacebook->changeForegroundColor(skin.TrayForeground());
    icoFacebook->setProperty("Tag", kFacebookAction);
    page_look::setHint(icoFacebook, translate("Upload to Facebook"));
    connect(icoFacebook, &OzBiColorTransButton::OnClick, this, [this] { runTag(icoFacebook); });

    btnSaveToFlash = button(skin, "btnSaveToFlash", "Save as Flash movie", kFlashAction,
        btnFacebook->geometry().bottom() + 1 + 18);
    lblSaveToFlash = besideLabel(
        "lblSaveToFlash", btnSaveToFlash, translate("Creates a movie with \\\\naudio and photos"));
    connect(btnSaveToFlash, &TOzSpeedButton::OnClick, this, [this] { runTag(btnSaveToFlash); });
    // Read once: photos added to the sound later do not bring the button up in this panel.
    const bool photos = hasPhotos(dlg.getSound());
    btnSaveToFlash->setVisible(photos);
    lblSaveToFlash->setVisible(photos);

    // Comes after the last control is made, since it runs fitTexts, which moves every row.
    showWebmailChoice();
    skinChanged(skin);
}

// Translates the caption itself, whereas besideLabel expects text that is already translated. The
// button stands at the panel's left edge and gets its final width in fitTexts.
TOzSpeedButton* RecordingDonePanel::button(
    const ZavSkin& skin, const char* name, const char* caption, int tag, int top)
{
    TOzSpeedButton* made = skin.ButtonBuilder().createButton(this, kButtonWidth, true);
    made->setObjectName(QLatin1String(name));
    made->move(0, top);
    made->setCaption(translate(caption));
    made->setProperty("Tag", tag);
    return made;
}

QLabel* RecordingDonePanel::besideLabel(
    const char* name, TOzSpeedButton* button, const QString& text, int narrower)
{
    QLabel* made = page_look::label(this, name, rules::withLineBreaks(text));
    // Both properties must be set before placeBesideLabel, which reads them here and at each later
    // fit. The text is kept in its marked form because labelTopBeside takes that, not the text
    // with its breaks put in.
    made->setProperty("markedText", text);
    made->setProperty("narrower", narrower);
    made->setWordWrap(false);
    placeBesideLabel(made, button);
    return made;
}

void RecordingDonePanel::placeBesideLabel(QLabel* label, TOzSpeedButton* button)
{
    // The top is what lines it up with the button. On a narrow panel (a small screen's tray) the
    // text takes the room of what stands after it (the Facebook icon, which does what the button
    // does), and where even that is too little it wraps.
    const int left = button->geometry().right() + 1 + 8;
    // An earlier call may have left wrapping on; it is turned off so that sizeHint gives the
    // unwrapped width.
    label->setWordWrap(false);
    const QSize needed = label->sizeHint();
    const int room = width() - left;
    const int narrower = label->property("narrower").toInt();
    // With a panel 400 wide and a button 120 wide, left is 128 and room 272. With narrower at 23,
    // a text of up to 249 leaves the icon visible, one of 260 still stays unwrapped but hides the
    // icon, and one of 280 wraps.
    const bool iconFits = needed.width() <= room - narrower;
    const int top = rules::labelTopBeside(button->y(), label->property("markedText").toString());
    if (needed.width() <= room) {
        label->setGeometry(left, top, std::min(needed.width(), iconFits ? room - narrower : room),
            std::max(18, needed.height()));
    } else {
        // Wrapping goes on first so that heightForWidth counts the wrapped lines. The width is
        // kept at 1 or more for a panel that ends left of the label.
        label->setWordWrap(true);
        label->setGeometry(
            left, top, std::max(1, room), std::max(18, label->heightForWidth(std::max(1, room))));
    }
    if (label == lblFacebook && icoFacebook)
        icoFacebook->setVisible(iconFits);
}

// Puts the pair directly under the e-mail button, the second placed from the first one's right
// edge, so it has to run again whenever a font or the button's height changes.
void RecordingDonePanel::placeRadioButtons()
{
    // At least as wide as its text needs: a translation or a larger font may need more.
    rbFilePath->setGeometry(
        20, btnEmail->geometry().bottom() + 1, std::max(kRadioMinWidth, rbFilePath->sizeHint().width()), 20);
    rbBodyText->setGeometry(rbFilePath->geometry().right() + 1 + 8, rbFilePath->y(),
        std::max(kRadioMinWidth, rbBodyText->sizeHint().width()), 20);
}

// The order matters: button widths decide where the texts start, the radio buttons can push the
// e-mail text further right, and placeEmailHint moves the lower rows before their labels are lined
// up with them.
void RecordingDonePanel::fitTexts()
{
    lblDone->resize(lblDone->width(), std::max(kDoneHeadingHeight, lblDone->sizeHint().height()));
    const GlyphBuilder& builder = page_look::hostSkin(fDlg).ButtonBuilder();
    for (TOzSpeedButton* made : { btnEmail, btnFacebook, btnSaveToFlash })
        page_look::fitButton(made, builder, kButtonWidth);
    placeRadioButtons();
    // The e-mail texts stand right of the button, and of the webmail choice below it where that
    // draws further.
    int textLeft = btnEmail->geometry().right() + 1 + 8;
    // With "File path" at 20 and 60 wide, "Text" starts at 88; if it needs 45 it ends at 133, past
    // the 128 that a 120 wide button gives, so the e-mail text starts at 141. isHidden tells what
    // showWebmailChoice set even while the panel itself is not on screen, when isVisible would be
    // false.
    const int choiceEnd = rbBodyText->x() + rbBodyText->sizeHint().width();
    if (!rbBodyText->isHidden() && choiceEnd >= textLeft)
        textLeft = choiceEnd + 8;
    lblEmail->move(textLeft, lblEmail->y());
    checkWebmail->setGeometry(
        lblEmail->x(), checkWebmail->y(), width() - lblEmail->x(), checkWebmail->height());
    placeEmailHint();
    placeBesideLabel(lblFacebook, btnFacebook);
    // Follows the label's new right edge, so it must come after placeBesideLabel.
    icoFacebook->move(lblFacebook->geometry().right() + 1 + 8, btnFacebook->y() + 4);
    placeBesideLabel(lblSaveToFlash, btnSaveToFlash);
    // A wrapped text keeps clear of the row below it.
    if (const int overlap = lblFacebook->geometry().bottom() + 1 + 4 - lblSaveToFlash->y(); overlap > 0) {
        // Button and label move by the same amount to stay lined up: a Facebook text ending at 200
        // above a label at 190 gives 200 + 1 + 4 - 190 = 15.
        btnSaveToFlash->move(btnSaveToFlash->x(), btnSaveToFlash->y() + overlap);
        lblSaveToFlash->move(lblSaveToFlash->x(), lblSaveToFlash->y() + overlap);
    }
}

// Caption, hint and visibility are set before fitTexts because all three affect the positions it
// works out.
void RecordingDonePanel::showWebmailChoice()
{
    const bool webmail = AppProps::useWebmail();
    const QString text = webmail ? translate("Copies the file path to the clipboard so that you can paste "
                                             "\\\\nit into the attachment field of your web mailer. ")
                                 : translate("If you use the web to access your email (e.g. \\\\nHotmail, "
                                             "GMail, Yahoo Mail) then click the check box below. ");
    btnEmail->setCaption(translate(webmail ? "Copy for webmail" : "Send via email"));
    lblEmail->setProperty("markedText", text);
    lblEmail->setText(rules::withLineBreaks(text));
    rbFilePath->setVisible(webmail);
    rbBodyText->setVisible(webmail);
    fitTexts();
}

// Moves the rows below by a difference rather than to fixed places, so their spacing survives. If
// the button ends at 53 and the hint at 70, the check box belongs at 71; standing at 56, it and
// the five controls after it go down by 15. A hint that gets shorter gives a negative shift and
// brings them back up.
void RecordingDonePanel::placeEmailHint()
{
    // As wide as the room up to the panel's edge and as high as its lines need there; its top
    // follows the lines its text asks for, as every label beside a button.
    const int room = std::max(1, width() - lblEmail->x());
    lblEmail->setGeometry(lblEmail->x(),
        rules::labelTopBeside(btnEmail->y(), lblEmail->property("markedText").toString()), room,
        std::max(18, lblEmail->heightForWidth(room)));
    // The check box and the rows below it keep clear of the hint's last line.
    const int boxTop = std::max(btnEmail->geometry().bottom() + 1 + 2, lblEmail->geometry().bottom() + 1);
    const int shift = boxTop - checkWebmail->y();
    if (shift == 0)
        return;
    for (QWidget* below : std::initializer_list<QWidget*> {
             checkWebmail, btnFacebook, lblFacebook, icoFacebook, btnSaveToFlash, lblSaveToFlash })
        below->move(below->x(), below->y() + shift);
}

void RecordingDonePanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The last control the constructor makes: once it is set, everything placeEmailHint touches
    // exists.
    if (lblSaveToFlash)
        placeEmailHint();
}

// The setting is stored first because showWebmailChoice reads it back from AppProps.
void RecordingDonePanel::webmailClick()
{
    AppProps::setUseWebmail(checkWebmail->isChecked());
    showWebmailChoice();
}

// Without webmail this just runs the host's e-mail action. With webmail, the "Text" choice copies
// the mail text here and skips that action, while "File path" leaves the work to it. Without a
// sound, the text choice ends early and leaves the radio buttons as they were.
void RecordingDonePanel::emailClick()
{
    bool copied = false;
    if (AppProps::useWebmail()) {
        if (!rbFilePath->isChecked()) {
            const ISoundTrackPtr sound = fDlg.getSound();
            if (!sound)
                return;
            QGuiApplication::clipboard()->setText(EmailMgr::getBodyText(sound, QString()));
            ErrorHandler::instance().info(
                translate("Body text message has been copied to the clipboard. Switch to "
                          "your web browser and paste into the message field."));
            copied = true;
        }
        // Each use flips the choice, so that clicking twice gives first the path and then the
        // text. It happens before the host's action runs.
        const bool filePath = !rbFilePath->isChecked();
        // Qt ignores unchecking the checked button of an exclusive pair, so it is the call with
        // true that makes the switch; setting both covers either direction.
        rbFilePath->setChecked(filePath);
        rbBodyText->setChecked(!filePath);
    }
    if (!copied)
        fDlg.executeAction(kEmailAction, false);
}

// Lets a button and its icon share one action through the same tag. A control without the property
// would send 0.
void RecordingDonePanel::runTag(QWidget* control)
{
    fDlg.executeAction(control->property("Tag").toInt(), false);
}

// Also run at the end of the constructor; it relies on all controls being there.
void RecordingDonePanel::skinChanged(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    for (QLabel* label : { lblDone, lblEmail, lblFacebook, lblSaveToFlash })
        page_look::setColours(label, skin.TrayForeground());
    for (TOzSpeedButton* button : { btnEmail, btnFacebook, btnSaveToFlash }) {
        skin.ButtonBuilder().updateButtonGlyph(button);
        page_look::setColours(button, skin.TrayForeground());
    }
    icoFacebook->changeForegroundColor(skin.TrayForeground());
    for (QWidget* box : std::initializer_list<QWidget*> { checkWebmail, rbFilePath, rbBodyText })
        page_look::setColours(box, skin.TrayForeground(), skin.TrayBackground());
}

} // namespace tellora
