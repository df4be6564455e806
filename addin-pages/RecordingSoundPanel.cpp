/*
 * Lets the user pick, play, adjust and remove the background sound of a recording. The chosen
 * sound lives in the sound manager's dubbing controller, not in the panel: the controls push
 * source, level, monitor and loop to it, and play and deleteSoundEffect read the source back from
 * it. While no take is prepared or paused, a chosen sound is stored through SoundEffect as the
 * settings for the next take instead. The controller can be missing at any moment, so it is
 * fetched anew for each use and tested for null.
 */
#include "addin-pages/RecordingSoundPanel.h"

#include "addin-pages/FormAnchor.h"
#include "addin-pages/PageLook.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/SkinApplication.h"
#include "addin-pages/TFoSkinBrowser.h"
#include "addin-pages/ZavSoundEffectMenu.h"
#include "addin-pages/controls/RowKeys.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/RecorderWindowHooks.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "shell/ShellLook.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IDubbController.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <algorithm>

namespace tellora {

namespace {

// The foreground the glyph buttons are built with: their glyphs are drawn black.
constexpr TColor kGlyphForeground = 0;
// The buttons' centre width, the selected sound's row and the level's value at the ordinary size.
constexpr int kSoundButtonWidth = 120;
constexpr int kSoundRowHeight = 20;
constexpr QSize kLevelValueSize(35, 20);

// Window and Base both take the background, and the three text roles the foreground, so that
// labels, check boxes and the list look alike whichever role they paint with.
void setColours(QWidget* widget, const ZavSkin& skin)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colorToQColor(skin.TrayBackground()));
    pal.setColor(QPalette::Base, colorToQColor(skin.TrayBackground()));
    pal.setColor(QPalette::WindowText, colorToQColor(skin.TrayForeground()));
    pal.setColor(QPalette::Text, colorToQColor(skin.TrayForeground()));
    pal.setColor(QPalette::ButtonText, colorToQColor(skin.TrayForeground()));
    widget->setPalette(pal);
}

QFont panelFont(bool bold = false)
{
    QFont f = ShellLook::formFont();
    f.setPointSize(8);
    f.setBold(bold);
    return f;
}

// The setting is asked at the moment a hint is set, so a later change of it shows only when the
// hint is set again.
void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(NoHints() ? QString() : hint);
}

} // namespace

RecordingSoundPanel::RecordingSoundPanel(
    IZavForm* dlg, int aLeft, int aTop, int aWidth, int aHeight, bool aVisible)
    : QFrame(dlg->getForm())
    , fDlg(dlg)
{
    setObjectName(QStringLiteral("RecordingSoundPanel"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setGeometry(aLeft, aTop, aWidth, aHeight);
    // Kept as the height the controls are laid out for; resizeEvent measures growth against it, so
    // it must be set to the same value as the geometry.
    fDesignHeight = aHeight;
    const ZavSkin& skin = skin_application::skinOfHost(parentWidget());
    // The controls must exist before the next two calls, as skinChanged colours the buttons and
    // the menu and fillList fills the list without testing the pointers.
    buildControls(skin);
    skinChanged(skin);
    fillList();
    anchorToParentEdges(this);
    setVisible(aVisible);
    // Puts an empty handler in place of whatever the shared manager had. It captures nothing, so
    // it may stay there after the panel has gone.
    SoundMgr::getInstance().setOnEasyPlaybackFinished([](QObject*) {});
}

RecordingSoundPanel::~RecordingSoundPanel() = default;

// The tag is stored as a property so that a click handler can read back the action number it
// stands for, as btnLocalFile does.
TOzSpeedButton* RecordingSoundPanel::skinButton(const ZavSkin& skin, const char* name, int tag)
{
    TOzSpeedButton* b = skin.ButtonBuilder().createButton(this, kSoundButtonWidth, true);
    b->setObjectName(QLatin1String(name));
    b->setFont(panelFont());
    b->setProperty("tag", tag);
    return b;
}

void RecordingSoundPanel::buildControls(const ZavSkin& skin)
{
    // Exceptions must not travel through Qt's signal delivery, so handlers that can fail run
    // inside reportFailures, here and in the connections below.
    soundEffectMenu = new ZavSoundEffectMenu(
        this, [this](int action, bool async) { reportFailures([&] { executeAction(action, async); }); });

    lblSound = new QLabel(translate("Selected sound effect"), this);
    lblSound->setObjectName(QStringLiteral("lblSound"));
    lblSound->setFont(panelFont());
    lblSound->move(8, 10);
    // The width follows the translated caption, and each control of the row starts from the one
    // before it. right() is the last column inside, hence the + 1: a caption 110 wide at 8 has
    // right() 117, which puts the check box at 126.
    lblSound->resize(lblSound->sizeHint().width(), kSoundRowHeight);

    checkSound = new QCheckBox(this);
    checkSound->setObjectName(QStringLiteral("checkSound"));
    checkSound->setGeometry(lblSound->geometry().right() + 1 + 8, lblSound->y() - 3, 18, 20);
    checkSound->setChecked(true);
    checkSound->hide();
    // clicked fires for the user's own clicks and not for setChecked, so showSoundFile can tick
    // the box without coming back here. Ticking needs no action, since the box is hidden while no
    // sound is chosen.
    connect(checkSound, &QCheckBox::clicked, this, [this](bool ticked) {
        if (!ticked)
            reportFailures([this] { setSoundEffect(nullptr); });
    });

    edSoundFile = new QLabel(this);
    edSoundFile->setObjectName(QStringLiteral("edSoundFile"));
    edSoundFile->setFont(panelFont());
    edSoundFile->setGeometry(checkSound->geometry().right() + 1 + 2, lblSound->y(), 128, 20);
    edSoundFile->hide();

    btnPlaySound = new OzBiColorTransButton(this, kGlyphForeground);
    btnPlaySound->setObjectName(QStringLiteral("btnPlaySound"));
    btnPlaySound->setFocusPolicy(Qt::TabFocus);
    btnPlaySound->setGeometry(edSoundFile->geometry().right() + 1 + 8, lblSound->y(), 24, 19);
    btnPlaySound->setGlyph(panelGlyph(PanelGlyph::Play));
    setHint(btnPlaySound, translate("Play"));
    btnPlaySound->hide();
    connect(
        btnPlaySound, &OzBiColorTransButton::OnClick, this, [this] { reportFailures([this] { play(); }); });

    btnStopSound = new OzBiColorTransButton(this, kGlyphForeground);
    btnStopSound->setObjectName(QStringLiteral("btnStopSound"));
    btnStopSound->setFocusPolicy(Qt::TabFocus);
    btnStopSound->setGeometry(btnPlaySound->geometry().right() + 1 + 8, lblSound->y(), 24, 19);
    btnStopSound->setGlyph(panelGlyph(PanelGlyph::Stop));
    setHint(btnStopSound, translate("Stop"));
    btnStopSound->hide();
    connect(
        btnStopSound, &OzBiColorTransButton::OnClick, this, [this] { reportFailures([this] { stop(); }); });

    lblLocalSounds = new QLabel(translate("Select sound effect"), this);
    lblLocalSounds->setObjectName(QStringLiteral("lblLocalSounds"));
    lblLocalSounds->setFont(panelFont(true));
    lblLocalSounds->setGeometry(lblSound->x(), lblSound->geometry().bottom() + 1 + 10, 250, 20);

    listSounds = new QListWidget(this);
    listSounds->setObjectName(QStringLiteral("listSounds"));
    listSounds->setFrameShape(QFrame::NoFrame);
    listSounds->setFont(panelFont());
    listSounds->setGeometry(lblLocalSounds->x(), lblLocalSounds->geometry().bottom() + 1, 300, 106);
    listSounds->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the viewport's coordinates, so it is mapped from the viewport rather
    // than from the list.
    connect(listSounds, &QListWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { soundEffectMenu->popup(listSounds->viewport()->mapToGlobal(at)); });
    connect(
        listSounds, &QListWidget::itemClicked, this, [this] { reportFailures([this] { onListClicked(); }); });
    // The first click of a double click has already chosen the sound through onListClicked, so
    // play can take it from the controller and needs no item.
    connect(
        listSounds, &QListWidget::itemDoubleClicked, this, [this] { reportFailures([this] { play(); }); });
    // Gives the keyboard the same two actions as the mouse: choosing a row and playing it.
    actOnRowKeys(
        listSounds, [this] { reportFailures([this] { onListClicked(); }); },
        [this] { reportFailures([this] { play(); }); });

    btnWebSounds = skinButton(skin, "btnWebSounds", 0);
    btnWebSounds->setCaption(translate("Select web sound effect") + QStringLiteral("..."));
    btnWebSounds->move(listSounds->x(), listSounds->geometry().bottom() + 1 + 10);
    connect(btnWebSounds, &TOzSpeedButton::OnClick, this, [this] {
        auto* browser = new TFoSkinBrowser(
            fDlg->getForm(), ServiceAddresses::productPage(QStringLiteral("listsounds.php?view=client")));
        browser->show();
    });

    btnLocalFile = skinButton(skin, "btnLocalFile", 62);
    btnLocalFile->setCaption(translate("Select local sound file..."));
    btnLocalFile->move(btnWebSounds->geometry().right() + 1 + 25, btnWebSounds->y());
    connect(btnLocalFile, &TOzSpeedButton::OnClick, this, [this] {
        reportFailures([this] { fDlg->executeAction(btnLocalFile->property("tag").toInt(), false); });
    });

    lblLevel = new QLabel(translate("Level"), this);
    lblLevel->setObjectName(QStringLiteral("lblLevel"));
    lblLevel->setFont(panelFont());
    lblLevel->setWordWrap(true);
    lblLevel->setGeometry(8, btnWebSounds->geometry().bottom() + 1 + 5, 75, 20);

    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setGeometry(lblLevel->geometry().right() + 1 + 8, lblLevel->y(), 150, 28);
    slider->setRange(0, 100);
    slider->setValue(100);
    slider->setTickInterval(20);
    slider->setPageStep(10);
    slider->setTickPosition(QSlider::TicksAbove);
    // Connected after the range and the starting value are set, so building the panel does not
    // send a level to the controller.
    connect(slider, &QSlider::valueChanged, this,
        [this](int position) { reportFailures([&] { onLevelChanged(position); }); });

    edLevelValue = new QLabel(QStringLiteral("100%"), this);
    edLevelValue->setObjectName(QStringLiteral("edLevelValue"));
    edLevelValue->setFont(panelFont());
    edLevelValue->setGeometry(
        QRect(QPoint(slider->geometry().right() + 1 + 2, lblLevel->y() - 2), kLevelValueSize));

    lblMonitor = new QLabel(translate("Monitor"), this);
    lblMonitor->setObjectName(QStringLiteral("lblMonitor"));
    lblMonitor->setFont(panelFont());
    lblMonitor->setGeometry(lblLevel->x(), lblLevel->geometry().bottom() + 1 + 5, 75, 20);

    // The boxes start from the controller's own settings; without a controller, monitoring shows
    // as on and looping as off.
    IDubbController* dubb = SoundMgr::getInstance().DubbController();
    checkMonitor = new QCheckBox(this);
    checkMonitor->setObjectName(QStringLiteral("checkMonitor"));
    checkMonitor->setGeometry(lblMonitor->geometry().right() + 1 + 8, lblMonitor->y() - 3, 20, 20);
    checkMonitor->setChecked(dubb ? dubb->GetMonitor() : true);

    lblLoop = new QLabel(translate("Loop"), this);
    lblLoop->setObjectName(QStringLiteral("lblLoop"));
    lblLoop->setFont(panelFont());
    lblLoop->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLoop->setGeometry(checkMonitor->geometry().right() + 1 + 15, lblMonitor->y(), 75, 20);

    checkLoop = new QCheckBox(this);
    checkLoop->setObjectName(QStringLiteral("checkLoop"));
    checkLoop->setGeometry(lblLoop->geometry().right() + 1 + 10, lblMonitor->y() - 3, 20, 20);
    checkLoop->setChecked(dubb ? dubb->GetLoop() : false);

    // The controller is looked up at each click instead of being captured, because the one seen
    // while the panel was built may no longer be there. Without one the click changes just the
    // box.
    connect(checkMonitor, &QCheckBox::clicked, this, [](bool ticked) {
        reportFailures([&] {
            if (IDubbController* controller = SoundMgr::getInstance().DubbController())
                controller->SetMonitor(ticked);
        });
    });
    connect(checkLoop, &QCheckBox::clicked, this, [](bool ticked) {
        reportFailures([&] {
            if (IDubbController* controller = SoundMgr::getInstance().DubbController())
                controller->SetLoop(ticked);
        });
    });

    // Remembers the top each control below the list had at the design height. resizeEvent works
    // from these values, so a new control below the list belongs here too.
    for (QWidget* anchored : std::initializer_list<QWidget*> { btnWebSounds, btnLocalFile, lblLevel, slider,
             edLevelValue, lblMonitor, checkMonitor, lblLoop, checkLoop })
        fBottomAnchored.emplace_back(anchored, anchored->y());
}

void RecordingSoundPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // A resize can arrive while the controls are not built yet.
    if (!listSounds)
        return;
    // Positions come from the design tops and not from the current ones, so repeated resizes add
    // up no error. From a design height of 381 to 431, the controls move down 50 and the list
    // grows from 106 to 156.
    const int grown = height() - fDesignHeight;
    for (const auto& [control, top] : fBottomAnchored)
        control->move(control->x(), top + grown);
    // A panel more than 106 lower than designed would give the list a negative height, so it stops
    // at 0.
    listSounds->resize(listSounds->width(), std::max(0, 106 + grown));
}

void RecordingSoundPanel::fitTexts()
{
    // The selected sound's row: its caption, then the check box, the file's name and the two
    // buttons, each after the one before.
    lblSound->resize(lblSound->sizeHint().width(), std::max(kSoundRowHeight, lblSound->sizeHint().height()));
    QWidget* previous = lblSound;
    // Each gap is the one buildControls used. Only x changes; the row keeps its height on the
    // panel.
    for (const auto& [next, gap] : { std::pair<QWidget*, int> { checkSound, 8 }, { edSoundFile, 2 },
             { btnPlaySound, 8 }, { btnStopSound, 8 } }) {
        next->move(previous->geometry().right() + 1 + gap, next->y());
        previous = next;
    }
    const GlyphBuilder& builder = skin_application::skinOfHost(parentWidget()).ButtonBuilder();
    page_look::fitButton(btnWebSounds, builder, kSoundButtonWidth);
    page_look::fitButton(btnLocalFile, builder, kSoundButtonWidth);
    // Follows the width btnWebSounds has just been given, and keeps its own y because resizeEvent
    // looks after the vertical position.
    btnLocalFile->move(btnWebSounds->geometry().right() + 1 + 25, btnLocalFile->y());
    page_look::fitLabel(edLevelValue, kLevelValueSize);
}

void RecordingSoundPanel::skinChanged(const ZavSkin& skin)
{
    setColours(this, skin);
    // Only direct children are visited, so a new control gets its colours here without being
    // listed, provided its parent is the panel.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        setColours(control, skin);
    skin.ButtonBuilder().updateButtonGlyph(btnWebSounds);
    skin.ButtonBuilder().updateButtonGlyph(btnLocalFile);
    soundEffectMenu->setColors(skin.TrayForeground(), skin.TrayBackground());
    // These two need a call of their own because their glyphs are pictures that a palette does not
    // recolour.
    for (OzBiColorTransButton* button : { btnPlaySound, btnStopSound })
        button->changeForegroundColor(skin.TrayForeground());
}

void RecordingSoundPanel::fillList()
{
    listSounds->clear();
    listSounds->addItems(SoundEffect::effectFileNames());
    // No row may look chosen after a refill, as the list says nothing about which sound the
    // controller holds.
    listSounds->setCurrentRow(-1);
    listSounds->clearSelection();
}

// Returns null both outside preparation or pause and when the manager has no controller, so
// callers need a single test. PausingRecord also covers a take that has begun and is paused, so
// the background can be changed then as well.
IDubbController* RecordingSoundPanel::preparingController()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    if (mgr.State() != SoundMgrPausingRecord::instance()
        && mgr.State() != SoundMgrInitializingRecord::instance())
        return nullptr;
    return mgr.DubbController();
}

// aFile must not be null. The label is 128 wide and may cut the name, so the full name goes into
// the hint and the fileName property.
void RecordingSoundPanel::showSoundFile(const IFileInfoPtr& aFile)
{
    const QString name = aFile->Name();
    edSoundFile->setText(edSoundFile->fontMetrics().elidedText(name, Qt::ElideRight, edSoundFile->width()));
    setHint(edSoundFile, name);
    edSoundFile->setProperty("fileName", name);
    edSoundFile->show();
    checkSound->setChecked(true);
    checkSound->show();
}

void RecordingSoundPanel::dropSoundFile()
{
    for (QWidget* control :
        std::initializer_list<QWidget*> { edSoundFile, btnPlaySound, btnStopSound, checkSound })
        control->hide();
    // The list is cleared as well, so that the removed sound does not go on looking chosen.
    listSounds->clearSelection();
    listSounds->setCurrentRow(-1);
}

// A null aFile means no background sound. Outside preparation or pause, the choice is stored or
// cleared for the next take and the panel's controls stay as they are; otherwise the controller
// gets it first and the row then shows it.
void RecordingSoundPanel::setSoundEffect(const IFileInfoPtr& aFile)
{
    const SoundMgr& mgr = SoundMgr::getInstance();
    if (mgr.State() != SoundMgrPausingRecord::instance()
        && mgr.State() != SoundMgrInitializingRecord::instance()) {
        if (aFile)
            SoundEffect::setNextEffectSettingsFromFile(aFile);
        else
            SoundEffect::clearNextEffectSettings();
        return;
    }
    IDubbController* dubb = preparingController();
    if (!dubb)
        return;
    dubb->SetDubbSource(aFile);
    if (!aFile) {
        dropSoundFile();
        return;
    }
    // A newly picked sound starts at full level. If the slider stood elsewhere, moving it runs
    // onLevelChanged, which sends the factor 1.0 to the controller.
    slider->setValue(100);
    showSoundFile(aFile);
    btnPlaySound->show();
    btnStopSound->show();
}

// Works like setSoundEffect but brings level and loop along. The settings are stored whole for the
// next take when none is being prepared or paused.
void RecordingSoundPanel::setSoundEffectEx(const SoundEffectSettings& effect)
{
    const SoundMgr& mgr = SoundMgr::getInstance();
    if (mgr.State() != SoundMgrPausingRecord::instance()
        && mgr.State() != SoundMgrInitializingRecord::instance()) {
        SoundEffect::setNextEffectSettings(effect);
        return;
    }
    IDubbController* dubb = preparingController();
    if (!dubb)
        return;
    // Settings without a file name mean no sound, so this takes the same way as unticking the
    // check box.
    if (effect.filename.isEmpty()) {
        setSoundEffect(nullptr);
        return;
    }
    const IFileInfoPtr file = FileInfo::create(effect.filename);
    dubb->SetDubbSource(file);
    // Moving the slider passes the level on through onLevelChanged: 40 becomes the factor 0.4 and
    // the text 40%. The slider's range keeps the value within 0 to 100.
    slider->setValue(effect.level);
    showSoundFile(file);
    checkLoop->setChecked(effect.loop);
    // setChecked does not emit clicked, so the controller has to be told about the loop here.
    dubb->SetLoop(checkLoop->isChecked());
}

void RecordingSoundPanel::onListClicked()
{
    const QListWidgetItem* item = listSounds->currentItem();
    // A current item that is not selected is ignored, because a click can also take the selection
    // away. The list holds bare file names, so the effects directory is put in front.
    if (item && item->isSelected())
        setSoundEffect(FileInfo::create(SoundEffect::getEffectsDir(), item->text()));
}

void RecordingSoundPanel::onLevelChanged(int position)
{
    if (IDubbController* dubb = SoundMgr::getInstance().DubbController()) {
        // Dividing by 100.0 keeps the fraction, 35 giving 0.35; whole-number division would turn
        // each level below 100 into 0. The text changes along with the factor, so without a
        // controller it stays as it was.
        dubb->SetDubbFactor(position / 100.0);
        edLevelValue->setText(QString::number(position) + u'%');
    }
}

void RecordingSoundPanel::play()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    // A sound already playing is left to finish; play neither restarts it nor starts a second one.
    if (mgr.EasyPlaybackBusy())
        return;
    IDubbController* dubb = mgr.DubbController();
    const IFileInfoPtr background = dubb ? dubb->GetDubbSource() : nullptr;
    if (!background)
        return;
    SoundEffect::playEasy(background);
}

void RecordingSoundPanel::stop()
{
    SoundMgr::getInstance().stopEasyPlayback();
}

// Removes the sound from the recording and, if it belongs to the library, its file too.
// Initialising, idle and paused are the states let through, so nothing is deleted while a take
// runs or is played back.
void RecordingSoundPanel::deleteSoundEffect()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    if (mgr.State() != SoundMgrInitializingRecord::instance() && mgr.State() != SoundMgrIdle::instance()
        && mgr.State() != SoundMgrPausingRecord::instance())
        return;
    IDubbController* dubb = mgr.DubbController();
    // The file is held here and the library question settled before setSoundEffect(nullptr), since
    // the controller may no longer have the source afterwards.
    const IFileInfoPtr background = dubb ? dubb->GetDubbSource() : nullptr;
    if (!background)
        return;
    // The background may be the user's own file, chosen anywhere on disk: only a copy in the
    // library is ever deleted; any other file is only dropped from the recording.
    const bool inLibrary = SoundEffect::isLibraryFile(background);
    setSoundEffect(nullptr);
    if (!inLibrary)
        return;
    background->deleteFile();
    fillList();
    // If the refilled list still shows the name, its row is taken out. takeItem hands the item
    // over to the caller, so it has to be deleted here.
    const QList<QListWidgetItem*> shown
        = listSounds->findItems(background->Name(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!shown.isEmpty())
        delete listSounds->takeItem(listSounds->row(shown.constFirst()));
}

// Numbers up to 899 belong to the host and run there at once, whatever async says. For the menu's
// own actions the step is picked first and then run or queued, so an unknown number throws to the
// caller even when async is true.
void RecordingSoundPanel::executeAction(int action, bool async)
{
    if (action <= 899) {
        fDlg->executeAction(action, false);
        return;
    }
    std::function<void()> step;
    switch (action) {
    case ZavSoundEffectMenu::ActionDelete:
        step = [this] { deleteSoundEffect(); };
        break;
    case ZavSoundEffectMenu::ActionPlay:
        step = [this] { play(); };
        break;
    case ZavSoundEffectMenu::ActionStop:
        step = [this] { stop(); };
        break;
    default:
        throw Exception(
            QStringLiteral("Invalid recording page action on SoundPanel:") + QString::number(action));
    }
    // Run directly, a step lets its exceptions reach the caller. Queued, it has no caller left, so
    // reportFailures takes them; step is copied into the timer's lambda because the local is gone
    // by then, and with the panel as context the timer does nothing once the panel is destroyed.
    if (!async) {
        step();
        return;
    }
    // From the popup menu: once it has closed.
    QTimer::singleShot(0, this, [step] { reportFailures(step); });
}

} // namespace tellora
