/*
 * Builds a small form of title, author and privacy fields and carries values both ways between it
 * and a sound track. User input arrives in fieldChanged, which looks at the sound manager's state
 * and writes to the sound, offers a button that leads to save, or puts the sound's value back. In
 * the other direction synchronizeFields and followSound fill the fields from the sound. The pair
 * fShownTitle and fShownAuthor remembers what was last taken from it, which lets followSound tell
 * a change of the sound from an edit in the fields.
 */
#include "addin-pages/RecordingTitlePanel.h"

#include "addin-pages/PageLook.h"
#include "common/AppProps.h"
#include "common/Translation.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace tellora {

namespace {

// The captions start at 8 and are 75 wide, so they end exactly where this column begins: 8 + 75 =
// 83.
constexpr int kEditLeft = 83;
// The captions' places at the ordinary size.
constexpr QSize kFieldCaption(75, 12);
constexpr QSize kPrivateCaption(75, 16);
constexpr QSize kPrivateHint(140, 12);
constexpr int kUpdateWidth = 80;

// The states are shared instances, so comparing pointers is enough to recognise one.
bool takeIsOpen(const SoundMgrState* state)
{
    return state == SoundMgrInitializingRecord::instance() || state == SoundMgrRecording::instance()
        || state == SoundMgrPausingRecord::instance();
}

} // namespace

// Each row is placed from the geometry of the row above, so the creation order matters. QRect's
// bottom() and right() name the last pixel inside, hence the + 1 before each gap.
RecordingTitlePanel::RecordingTitlePanel(IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight)
    : QFrame(dlg.getForm())
    , fDlg(dlg)
{
    setObjectName(QStringLiteral("panGeneral"));
    setFrameShape(QFrame::NoFrame);
    setGeometry(aLeft, aTop, aWidth, aHeight);

    lblTitle = page_look::label(this, "lblTitle", translate("Title"));
    lblTitle->setGeometry(QRect(QPoint(8, 10), kFieldCaption));
    lblTitle->setWordWrap(true);
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setGeometry(kEditLeft, lblTitle->y() - 2, 250, 20);
    lblAuthor = page_look::label(this, "lblAuthor", translate("Author"));
    // The title caption covers 10 to 21, so this one starts at 21 + 1 + 10 = 32 and its edit at
    // 30; the private row follows at 43 + 1 + 13 = 57.
    lblAuthor->setGeometry(QRect(QPoint(8, lblTitle->geometry().bottom() + 1 + 10), kFieldCaption));
    edAuthor = new QLineEdit(this);
    edAuthor->setObjectName(QStringLiteral("edAuthor"));
    edAuthor->setGeometry(kEditLeft, lblAuthor->y() - 2, edTitle->width(), 20);
    lblPrivateC = page_look::label(this, "lblPrivateC", translate("Private"));
    lblPrivateC->setGeometry(QRect(QPoint(8, lblAuthor->geometry().bottom() + 1 + 13), kPrivateCaption));
    checkPrivate = new QCheckBox(this);
    checkPrivate->setObjectName(QStringLiteral("checkPrivate"));
    checkPrivate->setGeometry(kEditLeft, lblPrivateC->y() - 3, 20, 20);
    imgPrivate = new QLabel(this);
    imgPrivate->setObjectName(QStringLiteral("imgPrivate"));
    imgPrivate->setGeometry(checkPrivate->geometry().right() + 1 + 1, checkPrivate->y() - 1, 21, 18);
    lblPrivate = page_look::label(
        this, "lblPrivate", QStringLiteral("(") + translate("Mark as private") + QStringLiteral(")"));
    lblPrivate->setGeometry(
        QRect(QPoint(imgPrivate->geometry().right() + 1 + 6, lblPrivateC->y() + 3), kPrivateHint));

    if (const ISoundTrackPtr sound = dlg.getSound()) {
        edTitle->setText(sound->getTitle());
        edAuthor->setText(sound->getAuthor());
        fShownTitle = sound->getTitle();
        fShownAuthor = sound->getAuthor();
    }
    for (QLineEdit* edit : { edTitle, edAuthor })
        edit->installEventFilter(this);
    // textEdited and clicked report the user's input and stay silent on setText and setChecked, so
    // filling the fields from the sound does not come back through fieldChanged.
    connect(edTitle, &QLineEdit::textEdited, this, [this] { fieldChanged(Field::Title); });
    connect(edAuthor, &QLineEdit::textEdited, this, [this] { fieldChanged(Field::Author); });
    connect(checkPrivate, &QCheckBox::clicked, this, [this] { fieldChanged(Field::Private); });
    skinChanged(page_look::hostSkin(dlg));
    if (dlg.getForm()->isVisible() && isVisible())
        edTitle->setFocus();
}

void RecordingTitlePanel::accessibleCreate()
{
    if (AppProps::getAccessibilityLevel() != 1)
        return;
    // The title edit grows upwards, from 8 to 5, because the author edit begins at 30, just below
    // it. The author edit grows downwards and ends at 53, right above the check box at 54. Each
    // call at level 1 adds another 3 pixels.
    edTitle->setGeometry(edTitle->x(), edTitle->y() - 3, edTitle->width(), edTitle->height() + 3);
    edAuthor->resize(edAuthor->width(), edAuthor->height() + 3);
    for (QLineEdit* edit : { edTitle, edAuthor })
        page_look::setFont(edit, 10);
}

void RecordingTitlePanel::showComponents()
{
    for (QWidget* control : std::initializer_list<QWidget*> {
             lblTitle, edTitle, lblAuthor, edAuthor, checkPrivate, imgPrivate, lblPrivateC, lblPrivate })
        control->show();
}

void RecordingTitlePanel::fitTexts()
{
    // The field captions wrap within their column; every caption keeps its top.
    for (QLabel* caption : { lblTitle, lblAuthor })
        caption->resize(kFieldCaption.width(),
            std::max(kFieldCaption.height(), caption->heightForWidth(kFieldCaption.width())));
    page_look::fitLabel(lblPrivateC, kPrivateCaption);
    page_look::fitLabel(lblPrivate, kPrivateHint);
}

int RecordingTitlePanel::getNextControlTopPosition() const
{
    // Taken from the caption's present geometry, so a change of its height moves the result. At
    // the ordinary size it is 72 + 1 + 5 = 78.
    return lblPrivateC->geometry().bottom() + 1 + 5;
}

void RecordingTitlePanel::synchronizeFields()
{
    const ISoundTrackPtr sound = SoundMgr::getInstance().Sound();
    edTitle->setText(sound ? sound->getTitle() : QString());
    edAuthor->setText(sound ? sound->getAuthor() : QString());
    checkPrivate->setChecked(sound && sound->isPrivate());
    // Without a sound both copies become empty, matching the emptied fields.
    fShownTitle = edTitle->text();
    fShownAuthor = edAuthor->text();
}

void RecordingTitlePanel::followSound()
{
    // The sound is compared with the remembered values, not with the fields. With "A" remembered
    // and "AB" typed, a sound still titled "A" leaves the edit alone; once the sound says "C", the
    // field takes "C".
    const ISoundTrackPtr sound = fDlg.getSound();
    if (!sound || (sound->getTitle() == fShownTitle && sound->getAuthor() == fShownAuthor))
        return;
    fShownTitle = sound->getTitle();
    fShownAuthor = sound->getAuthor();
    // Rewritten only when it differs, so that the caret of a field being typed in stays.
    if (edTitle->text() != fShownTitle)
        edTitle->setText(fShownTitle);
    if (edAuthor->text() != fShownAuthor)
        edAuthor->setText(fShownAuthor);
    // An unsaved edit here would now write over what the sound got since.
    if (btnHeaderUpdate && !btnHeaderUpdate->isHidden())
        hideUpdateButton();
}

void RecordingTitlePanel::skinChanged(const ZavSkin& skin)
{
    page_look::setColours(this, skin.TrayForeground(), skin.TrayBackground());
    for (QLabel* label : { lblTitle, lblAuthor, lblPrivateC, lblPrivate })
        page_look::setColours(label, skin.TrayForeground());
    for (QLineEdit* edit : { edTitle, edAuthor }) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, colorToQColor(skin.WhiteForeground()));
        edit->setPalette(palette);
    }
    QImage headPhones;
    skin.applyHeadPhones(headPhones);
    imgPrivate->setPixmap(QPixmap::fromImage(headPhones));
    // The button is made on first need, so it does not exist yet when the constructor calls this.
    if (btnHeaderUpdate)
        page_look::setColours(btnHeaderUpdate, skin.TrayForeground());
    page_look::setColours(checkPrivate, skin.TrayForeground(), skin.TrayBackground());
}

// Runs on every keystroke or click. Nothing happens without a live manager, a sound and a
// top-level window that is a host form.
void RecordingTitlePanel::fieldChanged(Field field)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr || !mgr->Sound() || !dynamic_cast<IZavForm*>(window()))
        return;
    const ISoundTrackPtr sound = mgr->Sound();
    const SoundMgrState* state = mgr->State();
    // The remembered copies are left as they are here. The next followSound notices the difference
    // and updates them, and leaves a field untouched if its text already matches the sound.
    if (takeIsOpen(state)) {
        switch (field) {
        case Field::Title:
            sound->setTitle(edTitle->text());
            break;
        case Field::Author:
            sound->setAuthor(edAuthor->text());
            AppProps::setDefaultAuthor(edAuthor->text());
            break;
        case Field::Private:
            sound->setPrivate(checkPrivate->isChecked());
            break;
        }
        fDlg.updateTitle();
    } else if (state == SoundMgrIdle::instance()) {
        showUpdateButton(field == Field::Title ? static_cast<QWidget*>(edTitle)
                : field == Field::Author       ? static_cast<QWidget*>(edAuthor)
                                               : lblPrivate);
    } else {
        // Stopping, review and playback show the sound as it is.
        switch (field) {
        case Field::Title:
            edTitle->setText(sound->getTitle());
            break;
        case Field::Author:
            edAuthor->setText(sound->getAuthor());
            break;
        case Field::Private:
            checkPrivate->setChecked(sound->isPrivate());
            break;
        }
        fDlg.updateTitle();
    }
}

// The button is created once and then reused. While it is showing it keeps its place, so an edit
// in a second field does not move it away from the first.
void RecordingTitlePanel::showUpdateButton(QWidget* beside)
{
    const bool made = !btnHeaderUpdate;
    if (made) {
        const ZavSkin& skin = page_look::hostSkin(fDlg);
        btnHeaderUpdate = skin.ButtonBuilder().createButton(this, kUpdateWidth, true);
        btnHeaderUpdate->setObjectName(QStringLiteral("btnHeaderUpdate"));
        btnHeaderUpdate->setCaption(translate("Update"));
        page_look::setColours(btnHeaderUpdate, skin.TrayForeground());
        connect(btnHeaderUpdate, &TOzSpeedButton::OnClick, this, &RecordingTitlePanel::save);
    }
    if (made || btnHeaderUpdate->isHidden()) {
        btnHeaderUpdate->move(beside->geometry().right() + 1 + 8, beside->y() - 4);
        // Beside the title edit the button starts at 332 + 1 + 8 = 341 and needs a panel 421 wide.
        // In a panel of 400, with a button 80 wide, the edit shrinks to 400 - 83 - 80 - 8 = 229
        // and the button moves to 320, ending at the panel's edge.
        if (width() < btnHeaderUpdate->x() + kUpdateWidth) {
            beside->resize(width() - beside->x() - btnHeaderUpdate->width() - 8, beside->height());
            btnHeaderUpdate->move(beside->geometry().right() + 1 + 8, btnHeaderUpdate->y());
        }
    }
    btnHeaderUpdate->show();
    // Italics mark both texts as not yet saved; a privacy change alone leaves them upright.
    if (qobject_cast<QLineEdit*>(beside))
        setEditsItalic(true);
}

void RecordingTitlePanel::setEditsItalic(bool italic)
{
    for (QLineEdit* edit : { edTitle, edAuthor }) {
        // Changing a copy of the edit's own font keeps its size, including one set by
        // accessibleCreate.
        QFont font = edit->font();
        font.setItalic(italic);
        edit->setFont(font);
    }
}

bool RecordingTitlePanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == edTitle || watched == edAuthor) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (btnHeaderUpdate)
                save();
            // The key is consumed even when there is no button yet, so the edit itself does not
            // get to handle it.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void RecordingTitlePanel::save()
{
    const ISoundTrackPtr sound = fDlg.getSound();
    if (!sound)
        return;
    sound->setTitle(edTitle->text());
    // Compared before the sound is overwritten, so that the default author changes only when the
    // author really did.
    if (sound->getAuthor() != edAuthor->text()) {
        AppProps::setDefaultAuthor(edAuthor->text());
        sound->setAuthor(edAuthor->text());
    }
    sound->setPrivate(checkPrivate->isChecked());
    // The fields must be in the sound by now, since the header editor is handed the sound and not
    // the texts.
    sound->getHeaderEditor()->saveHeaderInfo(sound, false);
    // Read back from the sound so that followSound does not take this save for a change made
    // elsewhere.
    fShownTitle = sound->getTitle();
    fShownAuthor = sound->getAuthor();
    fDlg.updateTitle();
    hideUpdateButton();
}

// Needs an existing button; the callers check for it or are reached by its click. Both edits get
// one width again, as showUpdateButton may have narrowed one: in a panel of 400 that is 272,
// ending at 355.
void RecordingTitlePanel::hideUpdateButton()
{
    btnHeaderUpdate->hide();
    setEditsItalic(false);
    edTitle->resize(width() - 128, edTitle->height());
    edAuthor->resize(edTitle->width(), edAuthor->height());
}

} // namespace tellora
