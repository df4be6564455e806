#include "viewer/TfrSoundTrackMiniPanel.h"

#include "common/Exception.h"
#include "common/Translation.h"
#include "shell/CurrentSoundTexts.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTrack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace tellora {

namespace {

constexpr int kDesignWidth = 337;

ISoundTrackPtr managerSound()
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    return mgr ? mgr->Sound() : nullptr;
}

bool is(const SoundMgrState* state, const SoundMgrState* wanted)
{
    return state && state == wanted;
}

// The take runs and its length grows: the position is all there is to show.
bool takeRunning(const SoundMgrState* s)
{
    return s && s->isTakeRunning();
}

int rightEdge(const QWidget* w)
{
    return w->x() + w->width();
}

} // namespace

TfrSoundTrackMiniPanel::TfrSoundTrackMiniPanel(QWidget* owner)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("frSoundMini"));
    resize(kDesignWidth, 48);

    auto label = [this](const char* name, QRect r) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(r);
        return l;
    };
    lblTitle = label("lblTitle", QRect(3, 24, 234, 15));
    lblTitle->setCursor(Qt::PointingHandCursor);
    lblTitle->installEventFilter(this);
    lblPosition = label("lblPosition", QRect(239, 24, 84, 13));
    lblPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPosition->setText(QStringLiteral("00:00"));
    lblTitleSpeaker = label("lblTitleSpeaker", QRect(3, 23, 80, 15));
    lblVoiceOver = label("lblVoiceOver", QRect(175, 14, 81, 13));
    lblVoiceOver->setAlignment(Qt::AlignCenter);
    lblVoiceOver->setText(translate("Voice-over"));
    lblVoiceOver->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: rgb(255, 0, 0); border-radius: 5px; font-size: 11px; }"));
    lblVoiceOver->hide();

    btnEdit = new QPushButton(QStringLiteral("\u2026"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setGeometry(51, 22, 20, 20);
    btnEdit->setFlat(true);
    // Flat, it would show no sign of the keyboard's focus: Space on it opens the title boxes.
    btnEdit->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid transparent; background: transparent; }"
                       "QPushButton:focus { border: 1px dotted palette(window-text); }"));
    connect(btnEdit, &QPushButton::clicked, this, [this] { openTitleBoxes(); });

    auto edit = [this](const char* name, QRect r) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(r);
        // Both boxes report every change, so that a speaker typed during a take is kept as the
        // title is.
        connect(e, &QLineEdit::textChanged, this, [this, e] { titleOrSpeakerChanged(e); });
        connect(e, &QLineEdit::returnPressed, this, [this] { updateHeader(); });
        e->installEventFilter(this);
        e->hide();
        return e;
    };
    edTitle = edit("edTitle", QRect(77, 21, 69, 19));
    edSpeaker = edit("edSpeaker", QRect(165, 21, 121, 19));

    btnUpdateHeader = new QPushButton(QStringLiteral("OK"), this);
    btnUpdateHeader->setObjectName(QStringLiteral("btnUpdateHeader"));
    btnUpdateHeader->setGeometry(248, 20, 34, 20);
    btnUpdateHeader->hide();
    connect(btnUpdateHeader, &QPushButton::clicked, this, [this] { updateHeader(); });

    btnRewind = new QPushButton(QStringLiteral("-10s"), this);
    btnRewind->setObjectName(QStringLiteral("btnRewind"));
    btnRewind->setGeometry(284, 1, 40, 20);
    btnRewind->hide();
    connect(btnRewind, &QPushButton::clicked, this, [this] { rewind(); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(80);
    connect(Timer1, &QTimer::timeout, this, [this] { showPosition(); });

    fProgressBar = new OzAudioProgressBar(this, width() - 60, 15);
    fProgressBar->setObjectName(QStringLiteral("fProgressBar"));
    fProgressBar->move(0, 3);
    fProgressBar->setPosition(0);
    fProgressBar->show();
    connect(fProgressBar, &OzAudioProgressBar::OnChange, this,
        [this](OzAudioProgressBar*, double position) { onSeek(position); });

    lblTitleSpeaker->setText(translate("Title") + QStringLiteral(", ") + translate("Speaker"));
    edTitle->setPlaceholderText(translate("Title"));
    edSpeaker->setPlaceholderText(translate("Speaker"));
    lblTitleSpeaker->adjustSize();
    lblTitleSpeaker->hide();
    placeTitleBoxes();
    btnRewind->setToolTip(translate("Go 10 seconds back"));
}

TfrSoundTrackMiniPanel::~TfrSoundTrackMiniPanel() = default;

void TfrSoundTrackMiniPanel::resizeEvent(QResizeEvent* event)
{
    const int oldWidth = event->oldSize().width() > 0 ? event->oldSize().width() : kDesignWidth;
    // lblPosition and the voice-over mark keep their distance to the right edge.
    const int dx = width() - oldWidth;
    lblPosition->move(lblPosition->x() + dx, lblPosition->y());
    lblVoiceOver->move(lblVoiceOver->x() + dx, lblVoiceOver->y());
    QFrame::resizeEvent(event);
    layoutControls();
}

void TfrSoundTrackMiniPanel::layoutControls()
{
    fProgressBar->resize(width() - 60, fProgressBar->height());
    fProgressBar->update();
    placeTitleBoxes();
    btnRewind->move(rightEdge(fProgressBar) + 3, btnRewind->y());
    placeTitleLine();
}

int TfrSoundTrackMiniPanel::timeLeftEdge() const
{
    // The time is drawn at the right of its label, as wide as its digits (of a sound of up to
    // 99 minutes).
    const QFontMetrics time = lblPosition->fontMetrics();
    const int timeWidth = std::max(
        time.horizontalAdvance(lblPosition->text()), time.horizontalAdvance(QStringLiteral("00:00/00:00")));
    return lblPosition->x() + lblPosition->width() - timeWidth;
}

void TfrSoundTrackMiniPanel::placeTitleBoxes()
{
    // Title, speaker and OK share the line up to the time. On a narrow strip (a small screen) the
    // caption before the boxes gives its room to them, and the boxes say what they hold; on a
    // narrower one the time too, while the boxes show.
    static constexpr int kGap = 5;
    static constexpr int kLeast = 60;
    const int okWidth = btnUpdateHeader->width();
    const auto boxWidth
        = [&](int left, int right) { return std::max(0, (right - okWidth - 3 * kGap - left) / 2); };
    const int afterCaption = rightEdge(lblTitleSpeaker) + kGap;
    const int bare = lblTitleSpeaker->x();
    fTitleCaptionFits = boxWidth(afterCaption, timeLeftEdge()) >= kLeast;
    fTimeGivesWay = boxWidth(bare, timeLeftEdge()) < kLeast;
    const int left = fTitleCaptionFits ? afterCaption : bare;
    const int wide = boxWidth(left, fTimeGivesWay ? width() : timeLeftEdge());
    edTitle->setGeometry(left, edTitle->y(), wide, edTitle->height());
    edSpeaker->setGeometry(rightEdge(edTitle) + kGap, edSpeaker->y(), wide, edSpeaker->height());
    btnUpdateHeader->move(rightEdge(edSpeaker) + kGap, btnUpdateHeader->y());
    showTitleBoxesLine(!edTitle->isHidden());
}

void TfrSoundTrackMiniPanel::showTitleBoxesLine(bool editing)
{
    lblTitleSpeaker->setVisible(editing && fTitleCaptionFits);
    lblPosition->setVisible(!(editing && fTimeGivesWay));
}

void TfrSoundTrackMiniPanel::placeTitleLine()
{
    // The title and its "…" end before the time begins; a title too long for the room left ends
    // in an ellipsis, and its tooltip holds all of it.
    static constexpr int kGap = 5;
    const int room = std::max(0, timeLeftEdge() - kGap - btnEdit->width() - kGap - lblTitle->x());
    const QFontMetrics metrics = lblTitle->fontMetrics();
    const QString shown = metrics.elidedText(fTitleLine, Qt::ElideRight, room);
    lblTitle->setText(shown);
    lblTitle->setToolTip(shown == fTitleLine ? QString() : fTitleLine);
    lblTitle->resize(std::min(metrics.horizontalAdvance(shown) + 2, room), lblTitle->height());
    btnEdit->move(rightEdge(lblTitle) + kGap, btnEdit->y());
}

void TfrSoundTrackMiniPanel::showPosition()
{
    const SoundPositionDisplay d = currentSoundPosition(QStringLiteral("/"));
    lblPosition->setText(d.text);
    fProgressBar->setDuration(d.duration);
    fProgressBar->setPosition(d.position);
    if (d.known && !d.takeRunning)
        lblVoiceOver->setVisible(fProgressBar->isVoiceOver());
}

void TfrSoundTrackMiniPanel::onSeek(double position)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (mgr && mgr->State() && (mgr->State()->getEnabled() & sbSeek))
        mgr->setPosition(position);
    lblVoiceOver->setVisible(fProgressBar->isVoiceOver());
    showPosition();
}

void TfrSoundTrackMiniPanel::rewind()
{
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        mgr->setPosition(rewoundPosition(mgr->getPosition()));
    showPosition();
}

void TfrSoundTrackMiniPanel::showSound(const ISoundTrackPtr& sound, int mode)
{
    if (!sound)
        return;
    if (mode == 1) {
        SoundMgr* mgr = SoundMgr::getLiveInstance();
        // During a take the typed texts apply at once; there is nothing to confirm.
        btnUpdateHeader->setVisible(!(mgr && mgr->State() && mgr->State()->isInTake()));
        lblTitle->hide();
        btnEdit->hide();
        edTitle->show();
        edSpeaker->show();
        showTitleBoxesLine(true);
        fIgnoreTitleChange = true;
        edTitle->setText(sound->getTitle());
        edSpeaker->setText(sound->getAuthor());
        fIgnoreTitleChange = false;
    } else if (mode == 0 || mode == 2) {
        edTitle->hide();
        edSpeaker->hide();
        btnUpdateHeader->hide();
        showTitleBoxesLine(false);
        btnEdit->show();
        const QString title = sound->getTitle();
        QString text = title.isEmpty() ? translate("(untitled)") : title;
        if (!sound->getAuthor().isEmpty())
            text += QStringLiteral(" - ") + sound->getAuthor();
        fTitleLine = text;
        lblTitle->show();
        placeTitleLine();
        lblTitleSpeaker->hide();
    } else {
        throw Exception(QStringLiteral("Invalid show state: %1(626936)").arg(mode));
    }
}

void TfrSoundTrackMiniPanel::titleOrSpeakerChanged(QLineEdit* edit)
{
    if (fIgnoreTitleChange || !managerSound())
        return;
    if (applyTypedTitleOrSpeaker(edit == edSpeaker, edit->text())) {
        btnUpdateHeader->hide();
        return;
    }
    for (QLineEdit* e : { edTitle, edSpeaker }) {
        QFont f = e->font();
        f.setItalic(true);
        e->setFont(f);
    }
    btnUpdateHeader->show();
}

void TfrSoundTrackMiniPanel::openTitleBoxes()
{
    QWidget* focused = QApplication::focusWidget();
    fFocusBeforeEdit = focused == edTitle || focused == edSpeaker ? nullptr : focused;
    showSound(managerSound(), 1);
}

void TfrSoundTrackMiniPanel::updateHeader()
{
    // During a take the typed texts already apply, and its end writes them: Return has nothing
    // to store.
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (mgr && mgr->State() && mgr->State()->isInTake())
        return;
    if (!saveTitleAndSpeaker(edTitle->text(), edSpeaker->text()))
        return;
    showSound(managerSound(), 2);
    // The keys go back where they were before the boxes opened, never to whatever control the
    // hidden box left them to (a tile that Space or Delete would press).
    if (QWidget* before = fFocusBeforeEdit.data(); before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    fFocusBeforeEdit = nullptr;
}

bool TfrSoundTrackMiniPanel::keepTypedTexts()
{
    if (edTitle->isHidden() || btnUpdateHeader->isHidden())
        return true;
    if (!saveTitleAndSpeaker(edTitle->text(), edSpeaker->text()))
        return false;
    showSound(managerSound(), 2);
    return true;
}

void TfrSoundTrackMiniPanel::onStateChanged(SoundMgrState* newState)
{
    fProgressBar->setRecordOver(newState && newState->isRecordOver());
    lblVoiceOver->hide();
    fProgressBar->setEnabled(!takeRunning(newState));
    // Decided before the running states return early: a take resumed from its pause must not
    // keep offering to go back.
    btnRewind->setVisible(is(newState, SoundMgrPausingRecord::instance()));
    if (newState && newState->isPositionMoving()) {
        if (!Timer1->isActive())
            Timer1->start();
        showPosition();
        return;
    }
    if (is(newState, SoundMgrInitializingRecord::instance())) {
        show();
        showSound(managerSound(), 1);
        showPosition();
    } else if ((newState && newState->isIdle()) || is(newState, SoundMgrPausingRecord::instance())) {
        showPosition();
    } else if (is(newState, SoundMgrStoppingrecord::instance())) {
        showSound(managerSound(), 2);
    }
    Timer1->stop();
}

void TfrSoundTrackMiniPanel::OnSelectedItemChanged(IPlaylist* playlist)
{
    const ISoundTrackPtr item = playlist ? playlist->getSelectedItem() : nullptr;
    if (SoundTrack::nilOrEmpty(item)) {
        hide();
        return;
    }
    showSound(item, 0);
    showPosition();
    show();
}

bool TfrSoundTrackMiniPanel::isEditingTitleOrAuthor() const
{
    return isVisible() && edTitle->isVisible() && (edTitle->hasFocus() || edSpeaker->hasFocus());
}

void TfrSoundTrackMiniPanel::executeAction(int actionId, bool async)
{
    if (auto* host = dynamic_cast<IZavForm*>(window()))
        host->executeAction(actionId, async);
}

bool TfrSoundTrackMiniPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblTitle && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openTitleBoxes();
        return true;
    }
    // Return acts as OK in either box and goes no further (returnPressed runs it).
    if ((watched == edTitle || watched == edSpeaker)
        && (event->type() == QEvent::KeyRelease || event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return event->type() == QEvent::KeyRelease;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tellora
