/*
 * Builds the full recording page on the host's form and keeps its tabs, panels and header in step
 * with the sound manager. createComponents makes the header, side panel, tab strip and title
 * panel; the sound, skin, photo and speech-to-text panels are made when first needed, so code that
 * reaches them tests the pointer first. onTabChanged turns the strip's selected index into the
 * panel shown. onStateChanged asks the page rules what a state change means and carries out the
 * step they name. A resize of the form arrives through the event filter and ends in layoutToForm.
 */
#include "addin-pages/RecordingPageMgrMaxi.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/AbstractPanel.h"
#include "addin-pages/FotoPanel2.h"
#include "addin-pages/PageLook.h"
#include "addin-pages/PanelMgr.h"
#include "addin-pages/RecordOptionsPanel.h"
#include "addin-pages/RecordingDonePanel.h"
#include "addin-pages/RecordingPageRules.h"
#include "addin-pages/RecordingSoundPanel.h"
#include "addin-pages/RecordingTitlePanel.h"
#include "addin-pages/SkinApplication.h"
#include "addin-pages/SkinPanel.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TranscriptionPanel.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "common/AppProps.h"
#include "common/Translation.h"
#include "shell/ZavSkin.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>

namespace tellora {

namespace rules = recording_page_rules;

namespace {

constexpr int kTabsTop = 134;
constexpr int kTabsHeight = 34;
constexpr int kPanelTop = 174;
constexpr int kMinSidePanelHeight = 120;
constexpr int kBeforeSoundPanelAction = 902;
constexpr int kAfterSoundPanelAction = 904;
constexpr int kFirstSkinPanelAction = 990;
constexpr int kLastSkinPanelAction = 991;

// A function-local static exists from the first call on, whatever order other globals are set up
// in. The reference lets the setter assign into it, and the one hook serves every page manager of
// this class.
RecordingPageMgrMaxi::TranscriptionPanelHook& transcriptionPanelHook()
{
    static RecordingPageMgrMaxi::TranscriptionPanelHook hook;
    return hook;
}

} // namespace

RecordingPageMgrMaxi::RecordingPageMgrMaxi(IZavForm& dlg, QWidget* form, AbstractPage& page)
    : RecordingPageMgr(dlg, form, page)
{
}

void RecordingPageMgrMaxi::setTranscriptionPanelHook(TranscriptionPanelHook hook)
{
    transcriptionPanelHook() = std::move(hook);
}

// The event filter goes in last because layoutToForm uses tabs, tabFrame and tabShape without
// testing them; a resize before createTabs would meet null pointers.
void RecordingPageMgrMaxi::createComponents()
{
    RecordingPageMgr::createComponents();
    createSidePanel();
    createTabs();
    fForm->installEventFilter(this);
}

void RecordingPageMgrMaxi::createSidePanel()
{
    // The host carries left, top, width and height in the rectangle's four fields.
    const QRect carried = fDlg.getSideBarBounds();
    const int left = carried.left();
    if (left < 0)
        return;
    // The panel starts below the page's side height and loses that much height: with a side height
    // of 100, a carried top of 50 and height of 300 become 150 and 200.
    const int top = carried.top() + fPage.SideHeight();
    const int height = carried.bottom() - fPage.SideHeight();
    // A height of exactly 120 is still too low. fSidePanel can therefore stay null, which is why
    // its users test it.
    if (height <= kMinSidePanelHeight)
        return;
    delete fSidePanel.data();
    fSidePanel = PanelMgr::getInstance().getPanel(
        fPage, fForm, QRect(left, top, carried.right(), height), page_look::hostSkin(fDlg));
}

quint32 RecordingPageMgrMaxi::tabFlags(bool done) const
{
    return rules::visibleTabs(done, fTabMask, AppProps::getRecordingMode());
}

void RecordingPageMgrMaxi::createTabs()
{
    const ZavSkin& skin = page_look::hostSkin(fDlg);
    const QColor foreground = colorToQColor(skin.TrayForeground());
    const QColor background = colorToQColor(skin.TrayBackground());
    fTabMask = rules::kAllTabs;
    tabs = fPage.own(new OzBiColorTabControl(fForm, foreground, background));
    tabs->setObjectName(QStringLiteral("tabs"));
    // The captions are laid out at the strip's height.
    tabs->setGeometry(kPageLeft, kTabsTop, fForm->width() - kPageLeft - 45, kTabsHeight);
    connect(tabs, &OzBiColorTabControl::OnChange, this, &RecordingPageMgrMaxi::onTabChanged);
    // The captions must stay in the order of the Tab enum, as onTabChanged and the masks know a
    // tab by its index alone.
    tabs->setTabsInvisible({ translate("Title"), translate("Speech to text"), translate("Photo"),
                               translate("Sound effect"), translate("Skin") },
        tabFlags(false));

    tabFrame = fPage.own(new OzBiColorRoundedTopFrame(fForm, foreground, background));
    tabFrame->setObjectName(QStringLiteral("tabFrame"));
    tabFrame->setRadiusX(10);
    tabFrame->setRadiusY(10);
    tabFrame->hide();
    tabFrame->lower();
    tabShape = fPage.own(new QFrame(fForm));
    tabShape->setObjectName(QStringLiteral("tabShape"));
    tabShape->setAutoFillBackground(true);
    tabShape->lower();
    layoutToForm();
    createTitlePanel();
}

// The top is 174 and the height 219 less than the form's, so the bottom stays 45 above the form's:
// a form 600 high gives a panel 381 high that ends at 555.
QRect RecordingPageMgrMaxi::tabPanelBounds() const
{
    return { kPageLeft, kPanelTop, fForm->width() - 447, fForm->height() - 219 };
}

void RecordingPageMgrMaxi::layoutToForm()
{
    const int width = fForm->width();
    tabs->setGeometry(kPageLeft, kTabsTop, width - kPageLeft - 45, kTabsHeight);
    // QRect::bottom() is the last row inside, hence the + 1: 134 + 34 gives 168. The frame and the
    // line both start at 167, over the strip's last row.
    const int tabsBottom = tabs->geometry().bottom() + 1;
    tabFrame->setGeometry(367, tabsBottom - 1, width - 367 - 40, 10);
    tabShape->setGeometry(362, tabsBottom - 1, width - 362 - 32, 1);
    if (panGeneral)
        panGeneral->setGeometry(tabPanelBounds());
    // Both lie on panGeneral and are made after it, so a non-null one implies that panGeneral
    // exists. y() is relative to that panel: at 180 in a panel 381 high, 201 is left.
    for (QWidget* inside : std::initializer_list<QWidget*> { panRecOptions, panDone })
        if (inside)
            inside->resize(panGeneral->width(), panGeneral->height() - inside->y());
    if (fSidePanel) {
        const QRect carried = fDlg.getSideBarBounds();
        fSidePanel->resize(fSidePanel->width(), carried.bottom() - fPage.SideHeight());
    }
}

// Only watches: the base's answer is returned, so the form still handles its own resize. Qt has
// already given the form its new size when the event arrives.
bool RecordingPageMgrMaxi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fForm && event->type() == QEvent::Resize)
        layoutToForm();
    return RecordingPageMgr::eventFilter(watched, event);
}

void RecordingPageMgrMaxi::createTitlePanel()
{
    const QRect bounds = tabPanelBounds();
    panGeneral
        = fPage.own(new RecordingTitlePanel(fDlg, bounds.x(), bounds.y(), bounds.width(), bounds.height()));
    // The options start 30 below the title fields and take the height that is left, so with 150 as
    // the next control position they begin at 180.
    const int top = panGeneral->getNextControlTopPosition() + 30;
    panRecOptions
        = new RecordOptionsPanel(panGeneral, fDlg, 0, top, panGeneral->width(), panGeneral->height() - top);
    connect(panRecOptions, &RecordOptionsPanel::OnRecordingModeChanged, this,
        &RecordingPageMgrMaxi::onRecordingModeChanged);
}

void RecordingPageMgrMaxi::createSoundPanel(bool visible)
{
    const QRect bounds = tabPanelBounds();
    panSound = fPage.own(
        new RecordingSoundPanel(&fDlg, bounds.x(), bounds.y(), bounds.width(), bounds.height(), visible));
    // The page shows what it adopts while it is shown itself.
    panSound->setVisible(visible);
    fPage.followHostTextSize();
}

void RecordingPageMgrMaxi::createSkinPanel()
{
    // The mode is settled once, at creation; the Finished step of onStateChanged switches it off.
    // A null state casts to null and counts as no recording.
    const QRect bounds = tabPanelBounds();
    // While a take is prepared or runs, the skin chosen goes onto the recording unsaved: the take
    // writes it into its file when it ends.
    const bool recording
        = dynamic_cast<const SoundMgrRecordingPhase*>(SoundMgr::getInstance().State()) != nullptr;
    panSkin
        = fPage.own(new SkinPanel(fDlg, bounds.x(), bounds.y(), bounds.width(), bounds.height(), recording));
    panSkin->setOnLaunchSkinBrowser([this](SkinPanel*) { fWaitingForSkinSelect = true; });
    panSkin->show();
    fPage.followHostTextSize();
}

void RecordingPageMgrMaxi::setSoundEffect(const IFileInfoPtr& aFile)
{
    // The sound goes through the panel even while its tab is hidden, because the panel decides
    // between the controller and storing it for the next take. onTabChanged later finds the panel
    // and just shows it.
    if (!panSound)
        createSoundPanel(false);
    panSound->setSoundEffect(aFile);
}

void RecordingPageMgrMaxi::setSoundEffectEx(const SoundEffectSettings& effect)
{
    if (!panSound)
        createSoundPanel(false);
    panSound->setSoundEffectEx(effect);
}

void RecordingPageMgrMaxi::accessibleCreate()
{
    panGeneral->accessibleCreate();
}

// Shows the selected tab's panel and hides the others. The panels made on demand are held in
// QPointers, so one deleted elsewhere reads as null and is made anew at the next selection. Speech
// to text must come last, because the other tabs leave the method there.
void RecordingPageMgrMaxi::onTabChanged()
{
    const int t = tabs->TabIndex();
    panGeneral->setVisible(t == rules::tabTitle);
    if (panSound)
        panSound->setVisible(t == rules::tabSoundEffect);
    else if (t == rules::tabSoundEffect)
        createSoundPanel(true);
    if (panSkin)
        panSkin->setVisible(t == rules::tabSkin);
    else if (t == rules::tabSkin)
        createSkinPanel();
    if (panPhoto)
        panPhoto->setVisible(t == rules::tabPhoto);
    else if (t == rules::tabPhoto) {
        panPhoto = fPage.own(new FotoPanel2(&fDlg, fForm, tabPanelBounds(), false));
        panPhoto->show();
        fPage.followHostTextSize();
    }
    if (panTranscribe) {
        panTranscribe->setVisible(t == rules::tabSpeechToText);
        // isVisible is also false while a parent is hidden, so an existing panel on a hidden page
        // does not get as far as transcribeOrCancel.
        if (!panTranscribe->isVisible())
            return;
    } else {
        if (t != rules::tabSpeechToText)
            return;
        const QRect bounds = tabPanelBounds();
        panTranscribe = fPage.own(
            new TranscriptionPanel(&fDlg, bounds.x(), bounds.y(), bounds.width(), bounds.height()));
        panTranscribe->setObjectName(QStringLiteral("panTranscribe"));
        panTranscribe->setAfterTranscriptionSaved(
            [this](QObject*, const ISoundTrackPtr&) { fDlg.updateTitle(); });
        panTranscribe->loadTextFromSound();
        if (transcriptionPanelHook())
            transcriptionPanelHook()(*panTranscribe);
        panTranscribe->show();
        fPage.followHostTextSize();
    }
    // Reached on later selections of the tab too, not just the first, and again from
    // showComponents while the tab is selected.
    panTranscribe->transcribeOrCancel();
}

// before is the index read ahead of the change to the strip. Speech to text is left out because
// onTabChanged would go on to transcribeOrCancel without the user having picked that tab.
void RecordingPageMgrMaxi::followQuietSelection(int before)
{
    // The control picks the first visible tab without telling; its panel must show.
    if (tabs->TabIndex() != before && tabs->TabIndex() != rules::tabSpeechToText)
        onTabChanged();
}

void RecordingPageMgrMaxi::setDone(bool done)
{
    fDone = done;
    panRecOptions->setVisible(!done);
    if (done && !panDone) {
        panDone = new RecordingDonePanel(panGeneral, fDlg, panRecOptions->x(), panRecOptions->y(),
            panRecOptions->width(), panRecOptions->height());
        panDone->show();
        fPage.followHostTextSize();
    }
    // Read before the mask changes, since the strip may then move its selection. Going back to not
    // done with Speech to text (1) selected, the strip drops to Title (0); the two differ, so
    // onTabChanged hides the transcription and shows the title panel.
    const int before = tabs->TabIndex();
    tabs->setVisibleFlags(tabFlags(done));
    followQuietSelection(before);
}

void RecordingPageMgrMaxi::onRecordingModeChanged(QObject*, TRecorderMode recMode)
{
    const int before = tabs->TabIndex();
    if (recMode == rmWmaDubbing)
        tabs->showTab(rules::tabSoundEffect);
    else
        tabs->hideTab(rules::tabSoundEffect);
    followQuietSelection(before);
}

void RecordingPageMgrMaxi::skinChanged(const ZavSkin& skin)
{
    RecordingPageMgr::skinChanged(skin);
    if (fWaitingForSkinSelect)
        if (const ISoundTrackPtr sound = fDlg.getSound()) {
            sound->setSkinId(skin.SkinId());
            if (panSkin)
                panSkin->checkSkin->setChecked(true);
        }
    const QColor foreground = colorToQColor(skin.TrayForeground());
    const QColor background = colorToQColor(skin.TrayBackground());
    // The line draws nothing itself: it fills with its Window colour, so that role takes the
    // foreground.
    QPalette line = tabShape->palette();
    line.setColor(QPalette::Window, foreground);
    tabShape->setPalette(line);
    tabFrame->setColors(foreground, background);
    tabs->setColors(foreground, background);
    panGeneral->skinChanged(skin);
    if (panDone)
        panDone->skinChanged(skin);
    panRecOptions->skinChanged(skin);
    if (panSkin)
        panSkin->skinChanged(skin);
    if (panSound)
        panSound->skinChanged(skin);
    if (panTranscribe)
        panTranscribe->skinChanged(skin);
    if (panPhoto) {
        skin_application::applyToComponent(skin, panPhoto);
        panPhoto->skinChanged(skin);
    }
    if (fSidePanel)
        fSidePanel->skinChanged(skin);
}

void RecordingPageMgrMaxi::fitTexts()
{
    RecordingPageMgr::fitTexts();
    panGeneral->fitTexts();
    panRecOptions->fitTexts();
    if (panDone)
        panDone->fitTexts();
    if (panTranscribe)
        panTranscribe->fitTexts();
    if (panPhoto)
        panPhoto->fitTexts();
    if (panSkin)
        panSkin->fitTexts();
    if (panSound)
        panSound->fitTexts();
    if (fSidePanel)
        fSidePanel->fitTexts();
}

void RecordingPageMgrMaxi::soundTitleShown()
{
    if (panGeneral)
        panGeneral->followSound();
}

// The base goes first so that the lamp follows even a change that leaves the rest of the page
// alone, and the photo panel is told of each change for its own use.
void RecordingPageMgrMaxi::onStateChanged(SoundMgrState* newState, SoundMgrState* oldState)
{
    RecordingPageMgr::onStateChanged(newState, oldState);
    if (panPhoto)
        panPhoto->onStateChanged(newState);
    SoundMgr& mgr = SoundMgr::getInstance();
    const RecordingOptions* options = mgr.getRecordingOptions();
    // The manager tells an aborted take before it reports the idle state that ends it.
    const rules::StateEntry entry = rules::stateEntry(rules::managerStateOf(newState),
        rules::beforeOf(oldState), mgr.RecordingAborted(), newState && newState->hasRecordingStarted(),
        options ? options->RecMode() : rmWav);
    // newState is dereferenced just for an empty title. Of the steps that call this, Review alone
    // has one, and it arises from the playback state, so the pointer is not null there.
    const auto showTexts = [&] {
        setPageTitle(*entry.title ? translate(entry.title) : newState->getLocalizedName());
        setSubtitle(translate(entry.hint));
    };
    switch (entry.step) {
    case rules::StateStep::Unchanged:
        return;
    case rules::StateStep::Initializing:
    case rules::StateStep::Recording:
        showTexts();
        if (entry.step == rules::StateStep::Initializing)
            panGeneral->synchronizeFields();
        setDone(false);
        return;
    case rules::StateStep::Finished:
        showTexts();
        if (panSkin)
            panSkin->setRecordingPageMode(false);
        checkPeakLevel();
        // The next actions lie on the title panel, so its tab is selected before setDone, which
        // compares against the tab it finds selected at its start.
        tabs->setTabIndex(rules::tabTitle);
        setDone(true);
        return;
    case rules::StateStep::Paused:
        panGeneral->synchronizeFields();
        showTexts();
        setDone(false);
        return;
    case rules::StateStep::ReadyToRecord:
        panGeneral->synchronizeFields();
        // With a mode change pending, the step stops here: the fields are synchronised, but the
        // header, the stored effect and the tabs stay as they were.
        if (panRecOptions->needToChangeRecordingMode())
            return;
        showTexts();
        // A background sound chosen while no take was being prepared.
        SoundEffect::applyNextEffectSettings(*this, options ? options->RecMode() : rmWav);
        setDone(false);
        return;
    case rules::StateStep::Review:
        showTexts();
        return;
    case rules::StateStep::NotBegun:
        showTexts();
        setDone(false);
        return;
    }
}

// Sorts by number: 903 goes to the sound panel and 990 to the skin panel, both run at once, while
// 900, 901 and 905 fall through to invalidAction.
void RecordingPageMgrMaxi::executeAction(int action)
{
    if (action < 900) {
        fDlg.executeAction(action, true);
        return;
    }
    if (action >= kBeforeSoundPanelAction && action <= kAfterSoundPanelAction) {
        if (panSound)
            panSound->executeAction(action, false);
        return;
    }
    if (action == kFirstSkinPanelAction || action == kLastSkinPanelAction) {
        if (panSkin)
            panSkin->executeAction(action, false);
        return;
    }
    invalidAction(action);
}

void RecordingPageMgrMaxi::showComponents()
{
    RecordingPageMgr::showComponents();
    panGeneral->showComponents();
    tabs->show();
    tabShape->show();
    if (fSidePanel)
        fSidePanel->show();
    // Comes last because it hides the title panel again if another tab is selected, and makes the
    // selected tab's panel if there is none yet.
    onTabChanged();
}

} // namespace tellora
