/*
 * Keeps what the recording page shows at its top, a title, a hint line and a red or gray recording
 * light, and supplies the basic handling of actions, states and the microphone level check. The
 * constructor only stores its references; createComponents makes the controls and hands them to
 * the page, and must run before the title, skin, state and fitting methods. The hint's place
 * depends on the title's drawn text, so fitting goes from title to hint. Actions below a limit go
 * on to the host, while higher ones and sound effects end in an exception.
 */
#include "addin-pages/RecordingPageMgr.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/PageLook.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "shell/ZavSkin.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/TCoVoiceRecorder.h"

#include <QLabel>
#include <QStyle>
#include <algorithm>

namespace tellora {

namespace {

constexpr int kFirstInvalidAction = 900;
// A peak of 999 brings the warning, 1000 does not.
constexpr int kLowestGoodPeak = 1000;
constexpr int kPageTitleWidth = 350;
constexpr int kPageTitleHeight = 30;
constexpr int kSubtitleWidth = 300;
constexpr int kSubtitleHeight = 20;
// The tray's right edge, from the form's.
constexpr int kTrayRightEdge = 33;

// Where a label of one line draws its text, in its parent.
QRect textPlace(const QLabel& label)
{
    // Places the size the text needs inside the label by its alignment: a vertically centred text
    // 22 high in a label 30 high at 76 starts at 80.
    return QStyle::alignedRect(
        label.layoutDirection(), label.alignment(), label.sizeHint(), label.geometry());
}

QLabel* led(QWidget* form, const char* name, const char* picture)
{
    auto* made = new QLabel(form);
    made->setObjectName(QLatin1String(name));
    // Both lights get the same place, so just one may be visible at a time.
    made->setGeometry(394 - 40, 77, 40, 40);
    made->setAttribute(Qt::WA_TranslucentBackground);
    made->setPixmap(
        QPixmap(QStringLiteral(":/addin-pages/") + QLatin1String(picture) + QStringLiteral(".png")));
    return made;
}

} // namespace

RecordingPageMgr::RecordingPageMgr(IZavForm& dlg, QWidget* form, AbstractPage& page)
    : fDlg(dlg)
    , fForm(form)
    , fPage(page)
{
}

// The controls belong to the page, which frees them after the manager.
RecordingPageMgr::~RecordingPageMgr() = default;

void RecordingPageMgr::createComponents()
{
    lblPage = fPage.own(page_look::label(fForm, "lblPage", translate("Initializing.."), 14, true));
    lblPage->setGeometry(kPageLeft, 76, kPageTitleWidth, kPageTitleHeight);
    lblPage->setWordWrap(false);
    lblSubtitle = fPage.own(
        page_look::label(fForm, "lblSubtitle", translate("If you want, you can enter title and author")));
    // The hint starts 5 pixels inside the title's box, at 76 + 30 - 5 = 101.
    lblSubtitle->setGeometry(kPageLeft, lblPage->y() + kPageTitleHeight - 5, kSubtitleWidth, kSubtitleHeight);
    imgLedRed = fPage.own(led(fForm, "imgLedRed", "LED_RECORDING"));
    // Starts as not recording: the gray light stays visible until onStateChanged reports the
    // recording state.
    imgLedRed->hide();
    imgLedGray = fPage.own(led(fForm, "imgLedGray", "LED_RECORDING_GRAY"));
    // The qualified name runs this class's own version, which needs only the labels made above.
    RecordingPageMgr::skinChanged(page_look::hostSkin(fDlg));
}

void RecordingPageMgr::setPageTitle(const QString& text)
{
    // Unlike setSubtitle, this needs the label to exist already.
    lblPage->setText(text);
}

void RecordingPageMgr::setSubtitle(const QString& text)
{
    // A hint set before createComponents is dropped.
    if (!lblSubtitle)
        return;
    lblSubtitle->setText(text);
    fitSubtitle();
}

void RecordingPageMgr::fitSubtitle()
{
    // The hints differ much in length; the longest reaches past the usual width but fits a tray
    // of the least size. On a narrower tray (a small screen's) a hint that would pass the tray's
    // edge wraps onto a second line.
    const QFontMetrics metrics = lblSubtitle->fontMetrics();
    // In a form 500 wide with the label at 20, room is 500 - 33 - 20 = 447; a text needing 464
    // wraps to that width, while one needing 254 keeps the usual 300.
    const int room = fForm->width() - kTrayRightEdge - lblSubtitle->x();
    const int needed = metrics.horizontalAdvance(lblSubtitle->text()) + 4;
    // Set before resizing, since heightForWidth and the size hint used below depend on it.
    lblSubtitle->setWordWrap(needed > room);
    if (needed > room)
        lblSubtitle->resize(std::max(1, room), lblSubtitle->heightForWidth(std::max(1, room)));
    else
        lblSubtitle->resize(std::max(kSubtitleWidth, needed), std::max(kSubtitleHeight, metrics.height()));
    // The hint reaches up into the title's place below its text; a larger title pushes it down.
    const int titleBottom = textPlace(*lblPage).bottom();
    // The gap between the label's top and its drawn text. Title text ending at 110 with an inset
    // of 2 moves the label from 101 to 110 + 1 - 2 = 109, so the texts do not overlap though the
    // boxes may.
    const int inset = textPlace(*lblSubtitle).top() - lblSubtitle->y();
    lblSubtitle->move(
        lblSubtitle->x(), std::max(lblPage->y() + kPageTitleHeight - 5, titleBottom + 1 - inset));
}

// The title is fitted first because fitSubtitle measures where its text ends.
void RecordingPageMgr::fitTexts()
{
    page_look::fitLabel(lblPage, QSize(kPageTitleWidth, kPageTitleHeight));
    fitSubtitle();
}

void RecordingPageMgr::skinChanged(const ZavSkin& skin)
{
    for (QLabel* label : { lblPage, lblSubtitle })
        page_look::setColours(label, skin.TrayForeground());
}

void RecordingPageMgr::onStateChanged(SoundMgrState* newState, SoundMgrState*)
{
    // States are compared by address with the recording state's single instance; null or any other
    // state shows the gray light.
    const bool recording = newState && newState == SoundMgrRecording::instance();
    imgLedRed->setVisible(recording);
    imgLedGray->setVisible(!recording);
}

void RecordingPageMgr::invalidAction(int action)
{
    throw Exception(QStringLiteral("Invalid recording page action:") + QString::number(action));
}

// Numbers from 900 up throw instead of reaching the host; 899 is still passed on.
void RecordingPageMgr::executeAction(int action)
{
    if (action >= kFirstInvalidAction)
        invalidAction(action);
    fDlg.executeAction(action, false);
}

// Throws instead of ignoring the request, so a caller cannot take the sound for accepted.
void RecordingPageMgr::setSoundEffect(const IFileInfoPtr&)
{
    throw Exception(
        QStringLiteral("Feature not supported in this configuration (RecordingPageMgr.setSoundEffect())"));
}

void RecordingPageMgr::setSoundEffectEx(const SoundEffectSettings&)
{
    throw Exception(
        QStringLiteral("Feature not supported in this configuration (RecordingPageMgr.setSoundEffectEx())"));
}

// The lights are left out, as onStateChanged decides which of them shows.
void RecordingPageMgr::showComponents()
{
    lblPage->show();
    lblSubtitle->show();
}

// Stays silent when there is nothing to judge: no sound, an aborted recording, an empty sound or
// no recorder. Otherwise the recorder's largest amplitude decides, so one loud moment is enough to
// avoid the warning.
void RecordingPageMgr::checkPeakLevel()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    const ISoundTrackPtr sound = mgr.Sound();
    if (!sound || mgr.RecordingAborted() || sound->isEmpty())
        return;
    TCoVoiceRecorder* recorder = mgr.getRecorder();
    if (!recorder || recorder->getMaxAmplitude() >= kLowestGoodPeak)
        return;
    ErrorHandler::instance().warn(
        translate("Microphone levels are too low. Is your microphone connected and turned on?")
        + QLatin1Char(' ') + translate("Go to Menu..Options..Audio to test your microphone setup."));
}

} // namespace tellora
