/*
 * Shows the program's settings on four tabs; the General and Formats controls read AppProps when
 * built and store a user's change at once, with no separate saving step. The constructor builds
 * those two panels, while Audio and Paths are built when first opened, so panAudio and panPaths
 * may be null and are tested before use. Captions, colours and geometry are kept apart in
 * translate, skinChanged and fitTexts, and fitTexts has to follow translate because it measures
 * the captions. showTabPanels picks the panel to show from the tab index.
 */
#include "addin-pages/OptionsPage.h"

#include "addin-pages/AudioSetUpPanel.h"
#include "addin-pages/PageLook.h"
#include "addin-pages/PathPanel.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "addin-pages/controls/RowKeys.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/Exception.h"
#include "common/IFileInfo.h"
#include "common/ProgramStarts.h"
#include "common/RecorderWindowHooks.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "shell/StartupResources.h"
#include "shell/ZavSkin.h"
#include "shell/controls/GlyphBuilder.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/IZavForm.h"
#include "sounds/WizardLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>

namespace tellora {

namespace {

// The tab frame covers the rows 161 to 170, so the panels start 3 below it.
constexpr int kPanelTop = 174;
// The General tab's captions at the ordinary size, left of their controls, the room a caption
// leaves before its control, and the box that attaches the default skin.
constexpr int kOptionsRowLabelWidth = 70;
constexpr int kOptionsRowLabelHeight = 16;
constexpr int kOptionsRowLabelGap = 8;
constexpr int kSkinBoxWidth = 180;
// The Formats tab at the ordinary size: its captions, its list, and its buttons' centre width.
constexpr int kFormatsCaptionHeight = 16;
constexpr int kMp3TitleWidth = 120;
constexpr int kFormatListWidth = 250;
constexpr int kFormatListHeight = 50;
constexpr int kMp3ButtonWidth = 160;
constexpr int kCloseTrayAction = 73;
// The values are the positions of the captions that translate hands to setTabs; the two orders
// have to match.
enum Tab { kGeneral = 0, kAudio = 1, kFormats = 2, kPaths = 3 };
const char* const kEncoderVersion = "3.98";
// The default skin the user had before turning large fonts on.
const QString kSkinBeforeLargeFonts = QStringLiteral("DefaultSkinBeforeLargeFonts");

// Leaves the caption empty: translate sets it, and fitTexts widens the label where the caption
// needs more room.
QLabel* rowLabel(QWidget* parent, const char* name, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(8, top, kOptionsRowLabelWidth, kOptionsRowLabelHeight);
    return label;
}

QCheckBox* checkBox(QWidget* parent, const char* name, QRect place)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    return box;
}

QFrame* tabPanel(QWidget* form, const char* name, const QRect& bounds)
{
    auto* panel = new QFrame(form);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(bounds);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

QString withEllipsis(const char* text)
{
    return tellora::translate(text) + QStringLiteral("…");
}

// A null folder is skipped, and a file that does not exist is no error: the result of
// QFile::remove is ignored.
void deleteFileIn(const IDirectoryInfoPtr& folder, const QString& name)
{
    if (folder)
        QFile::remove(folder->FullName() + u'/' + name);
}

} // namespace

OptionsPage::OptionsPage(IZavForm& dialog)
    : AbstractPage(dialog)
{
    const ZavSkin& skin = hostSkin();
    btnCloseTray = own(skin.ButtonBuilder().createButton(form(), 60, true));
    btnCloseTray->setObjectName(QStringLiteral("btnCloseTray"));
    btnCloseTray->move(form()->width() - btnCloseTray->width() - 45, 76);
    btnCloseTray->setProperty("Tag", kCloseTrayAction);
    connect(btnCloseTray, &TOzSpeedButton::OnClick, this, [this] { tagButtonClick(btnCloseTray); });

    lblPage = createPageTitle(QString());

    tabs = own(new OzBiColorTabControl(
        form(), colorToQColor(skin.TrayForeground()), colorToQColor(skin.TrayBackground())));
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setGeometry(kPageLeft, 134, form()->width() - 462, 28);
    tabFrame = own(new OzBiColorRoundedTopFrame(
        form(), colorToQColor(skin.TrayForeground()), colorToQColor(skin.TrayBackground())));
    tabFrame->setObjectName(QStringLiteral("tabFrame"));
    // bottom() is the tabs' last row, 134 + 28 - 1 = 161. Adding 1 and taking it off again lays
    // the frame's first row over that row, so no gap shows between tabs and frame.
    tabFrame->setGeometry(367, tabs->geometry().bottom() + 1 - 1, form()->width() - 367 - 40, 10);
    tabFrame->setRadiusX(10);
    tabFrame->setRadiusY(10);
    // The frame overlaps the tabs by one row and has to lie beneath them.
    tabFrame->lower();

    buildGeneralTab();
    buildFormatsTab();
    // Sets captions on controls of both tabs, so both builders have to run first. It also selects
    // the first tab, on which showTabPanels at the end depends.
    translate();
    // Only the first caption names the webmail services, where they fit beside it.
    checkWebmail->setText(
        tellora::translate("I use webmail") + QStringLiteral(" (Hotmail, GMail, Yahoo mail etc.)"));
    fitWebmailCaption();
    skinChanged(skin);
    // The General tab is selected by the captions; only the user's changes build and switch.
    connect(tabs, &OzBiColorTabControl::OnChange, this, &OptionsPage::tabChanged);
    showTabPanels();
}

// Starting at 174 with a height of the form's less 219, a panel ends 45 above the form's bottom.
QRect OptionsPage::tabPanelBounds() const
{
    return QRect(kPageLeft, kPanelTop, form()->width() - 447, form()->height() - 219);
}

void OptionsPage::buildGeneralTab()
{
    // Filled before the page takes it over: a child added to a shown panel would stay hidden.
    panGeneral = tabPanel(form(), "panGeneral", tabPanelBounds());
    // Each row starts 10 below the caption before it, and a caption is 16 high: the rows stand at
    // 5, 31, 57 and 83. The controls beside them start at 8 + 70 = 78 until fitTexts widens the
    // column.
    int top = 5;
    lblLang = rowLabel(panGeneral, "lblLang", top);
    comboLang = new QComboBox(panGeneral);
    comboLang->setObjectName(QStringLiteral("comboLang"));
    comboLang->setGeometry(lblLang->geometry().right() + 1, top - 4, 100, 20);
    const QStringList languages = AppProps::getSupportedLanguages();
    comboLang->addItems(languages);
    comboLang->setCurrentIndex(AppProps::getCurrentLanguageIndex(languages));
    // activated is sent for a user's choice and not for setCurrentIndex, so showing the current
    // language above does not store it again.
    connect(comboLang, &QComboBox::activated, this, &OptionsPage::languageSelected);

    top = lblLang->geometry().bottom() + 1 + 10;
    lblWebmail = rowLabel(panGeneral, "lblWebmail", top);
    const int controlLeft = lblWebmail->geometry().right() + 1;
    // controlLeft counts from the panel's edge; adding kPageLeft, where the panel stands, turns it
    // into a position on the form.
    checkWebmail = checkBox(panGeneral, "checkWebmail",
        QRect(controlLeft, top - 1, widthToRightMargin(kPageLeft + controlLeft), 20));
    checkWebmail->setChecked(AppProps::useWebmail());
    // clicked, unlike toggled, is not sent by setChecked. The boxes on this page can therefore be
    // set from code without storing a value or opening a message.
    connect(checkWebmail, &QCheckBox::clicked, this, &OptionsPage::webmailClick);

    top = lblWebmail->geometry().bottom() + 1 + 10;
    lblSkin = rowLabel(panGeneral, "lblSkin", top);
    checkSkin = checkBox(panGeneral, "checkSkin", QRect(controlLeft, top - 1, kSkinBoxWidth, 20));
    checkSkin->setChecked(AppProps::getAutoAttachSkin());
    connect(checkSkin, &QCheckBox::clicked, this,
        [this] { AppProps::setAutoAttachSkin(checkSkin->isChecked()); });

    top = lblSkin->geometry().bottom() + 1 + 10;
    lblLargeFonts = rowLabel(panGeneral, "lblLargeFonts", top);
    checkLargeFonts = checkBox(panGeneral, "checkLargeFonts",
        QRect(controlLeft, top - 1, panGeneral->width() - controlLeft - 8, 20));
    QFont larger = checkLargeFonts->font();
    larger.setPointSize(10);
    checkLargeFonts->setFont(larger);
    // The choice as it stands: ticking takes effect at once, so the level read at start may be
    // out of date.
    checkLargeFonts->setChecked(
        AppProps::getIntegerProperty(
            AppProps::rootKey(), QStringLiteral("AccessibilityLevel"), StartupResources::accessibilityLevel())
        > 0);
    connect(checkLargeFonts, &QCheckBox::clicked, this, &OptionsPage::largeFontsClick);
    // No desktop offers a dialog for the file types a program opens: there is no button for it.

    lblEdition = new QLabel(panGeneral);
    lblEdition->setObjectName(QStringLiteral("lblEdition"));
    QFont bold = lblEdition->font();
    bold.setBold(true);
    lblEdition->setFont(bold);
    lblEdition->move(8, lblLargeFonts->geometry().bottom() + 1 + 40);
    own(panGeneral);
}

// Builds the Formats panel from top to bottom, each control placed from the bottom of the one
// above. Whether an encoder file exists decides the MP3 row's caption, whether btnMp3Path is made
// and how checkEnableMp3 starts.
void OptionsPage::buildFormatsTab()
{
    panMp3 = tabPanel(form(), "panMp3", tabPanelBounds());
    const IFileInfoPtr encoder = AppProps::getLameEncoderPath();
    // A stored path whose file is gone is dropped, because formatClick tests only whether there is
    // a path and not whether the file exists.
    const bool encoderPresent = encoder && encoder->Exists();
    if (encoder && !encoderPresent)
        AppProps::setLameEncoderPath(nullptr);

    lblFormats = new QLabel(panMp3);
    lblFormats->setObjectName(QStringLiteral("lblFormats"));
    QFont bold = lblFormats->font();
    bold.setBold(true);
    lblFormats->setFont(bold);
    lblFormats->setGeometry(8, 5, kFormatListWidth, kFormatsCaptionHeight);

    lboxFormats = new QListWidget(panMp3);
    lboxFormats->setObjectName(QStringLiteral("lboxFormats"));
    lboxFormats->setGeometry(8, lblFormats->geometry().bottom() + 1 + 5, kFormatListWidth, kFormatListHeight);
    QString mp3 = tellora::translate("MP3 (.mp3)");
    // The version goes in after translating, so a translation has to keep the %s. In English the
    // row reads "MP3 (.mp3) (requires MP3 encoder v.3.98)".
    if (!encoderPresent) {
        QString needed = tellora::translate("(requires MP3 encoder v.%s)");
        mp3 += u' ' + needed.replace(QStringLiteral("%s"), QLatin1String(kEncoderVersion));
    }
    // The order fixes the row numbers 0, 1 and 2 that formatItemOf and formatClick use; a new or
    // moved row has to change in all three places.
    lboxFormats->addItems({ tellora::translate("Compressed WAV (.wav)"),
        tellora::translate("Windows Media Audio (.wma)"), mp3 });
    selectStoredFormat();
    connect(lboxFormats, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { formatClick(lboxFormats->row(item)); });
    actOnRowKeys(lboxFormats, [this] { formatClick(lboxFormats->currentRow()); });

    lblMp3Title = new QLabel(panMp3);
    lblMp3Title->setObjectName(QStringLiteral("lblMp3Title"));
    lblMp3Title->setFont(bold);
    lblMp3Title->setGeometry(
        8, lboxFormats->geometry().bottom() + 1 + 15, kMp3TitleWidth, kFormatsCaptionHeight);

    const ZavSkin& skin = hostSkin();
    btnMp3Web = skin.ButtonBuilder().createButton(panMp3, kMp3ButtonWidth, true);
    btnMp3Web->setObjectName(QStringLiteral("btnMp3Web"));
    btnMp3Web->move(8, lblMp3Title->geometry().bottom() + 1 + 5);
    connect(btnMp3Web, &TOzSpeedButton::OnClick, this, [this] { mp3OptionClick(btnMp3Web); });
    int below = btnMp3Web->geometry().bottom() + 1;
    // With an encoder present btnMp3Path stays null, which is why translate, skinChanged and
    // fitTexts test it.
    if (!encoderPresent) {
        btnMp3Path = skin.ButtonBuilder().createButton(panMp3, kMp3ButtonWidth, true);
        btnMp3Path->setObjectName(QStringLiteral("btnMp3Path"));
        btnMp3Path->move(8, below + 5);
        connect(btnMp3Path, &TOzSpeedButton::OnClick, this, &OptionsPage::startEncoderWizard);
        below = btnMp3Path->geometry().bottom() + 1;
    }

    checkEnableMp3 = checkBox(panMp3, "checkEnableMp3", QRect(8, below + 15, 250, 20));
    checkEnableMp3->setChecked(encoderPresent);
    connect(checkEnableMp3, &QCheckBox::clicked, this, &OptionsPage::enableMp3Click);
    // The table holds the addresses of the member pointers, so that the loop can create each box
    // and store it in its member. The context strings are the keys under which AppProps keeps a
    // format, and mp3OptionClick has to use the same ones.
    const struct {
        QCheckBox** box;
        const char* name;
        const char* context;
    } mp3Boxes[] = { { &checkMp3Emails, "checkMp3Emails", "email" },
        { &checkMp3Fotos, "checkMp3Fotos", "foto" }, { &checkMp3Always, "checkMp3Always", "default" } };
    int top = checkEnableMp3->geometry().bottom() + 1;
    for (const auto& entry : mp3Boxes) {
        QCheckBox* box = *entry.box = checkBox(panMp3, entry.name, QRect(33, top, 225, 18));
        box->setChecked(AppProps::getPreferredAudioFormat(QLatin1String(entry.context)) == tafMp3);
        connect(box, &QCheckBox::clicked, this, [this, box] { mp3OptionClick(box); });
        top += 18;
    }
    // An explicit hide outlasts the showing of the parent, so these boxes stay out of sight when
    // showTabPanels shows panMp3.
    for (QCheckBox* box : { checkEnableMp3, checkMp3Emails, checkMp3Fotos, checkMp3Always })
        box->hide();
    own(panMp3);
}

// Maps a format to its row in lboxFormats, or to -1 where it has none. Row 0 stands for two
// formats: a stored tafWav selects it, but clicking it stores tafAdpcm.
int OptionsPage::formatItemOf(TAudioFormat format)
{
    switch (format) {
    case tafWma:
        return 1;
    case tafMp3:
        return 2;
    case tafAdpcm:
    case tafWav: // written as compressed WAV by the recording options
        return 0;
    }
    return -1;
}

// A stored format without a row throws rather than leaving the list unselected. As buildFormatsTab
// calls this, the exception leaves through the page's constructor.
void OptionsPage::selectStoredFormat()
{
    const TAudioFormat stored = AppProps::getPreferredAudioFormat(QStringLiteral("default"));
    const int item = formatItemOf(stored);
    if (item < 0)
        throw Exception(QStringLiteral("Unknown audio format: %1").arg(int(stored)));
    lboxFormats->setCurrentRow(item);
}

// Stores the format of the clicked row under "default". Row 2 without an encoder leaves the stored
// format as it was and starts the wizard, which also closes the tray. Other numbers throw,
// including the -1 that currentRow gives when no row is current.
void OptionsPage::formatClick(int item)
{
    const QString context = QStringLiteral("default");
    switch (item) {
    case 0:
        AppProps::setPreferredAudioFormat(context, tafAdpcm);
        break;
    case 1:
        AppProps::setPreferredAudioFormat(context, tafWma);
        break;
    case 2:
        if (AppProps::getLameEncoderPath())
            AppProps::setPreferredAudioFormat(context, tafMp3);
        else
            startEncoderWizard();
        break;
    default:
        throw Exception(QStringLiteral("Unexpected audio format: %1").arg(item));
    }
}

// Tells its senders apart by pointer. A box stores its own context only: unticking checkMp3Emails
// puts tafWma under "email" and leaves "foto" and "default" alone. Unticking does not bring back
// the format stored before the tick.
void OptionsPage::mp3OptionClick(QObject* sender)
{
    if (sender == btnMp3Web) {
        openUrl(ServiceAddresses::productPage(QStringLiteral("lame-mp3.php")));
        return;
    }
    const struct {
        QCheckBox* box;
        const char* context;
    } boxes[] = { { checkMp3Emails, "email" }, { checkMp3Fotos, "foto" }, { checkMp3Always, "default" } };
    for (const auto& entry : boxes)
        if (sender == entry.box)
            AppProps::setPreferredAudioFormat(
                QLatin1String(entry.context), entry.box->isChecked() ? tafMp3 : tafWma);
}

void OptionsPage::enableMp3Click()
{
    // Ticking stores nothing here; choosing the encoder is left to the wizard.
    if (checkEnableMp3->isChecked()) {
        startEncoderWizard();
        return;
    }
    // The path is read again after clearing, since AppProps may still find an encoder that the
    // user's own setting does not govern.
    AppProps::setLameEncoderPath(nullptr);
    if (AppProps::getLameEncoderPath()) {
        // The machine-wide encoder stays: MP3 cannot be switched off here.
        UserDialogs::instance()->beep();
        checkEnableMp3->setChecked(true);
        return;
    }
    // Reached only when no encoder is left. The boxes are then cleared with setChecked, which does
    // not send clicked, so mp3OptionClick does not store tafWma for each of them.
    AppProps::removeAudioFormat(tafMp3);
    for (QCheckBox* box : { checkMp3Emails, checkMp3Fotos, checkMp3Always })
        box->setChecked(false);
}

// The common way to an encoder for the MP3 row, btnMp3Path and checkEnableMp3. The tray's closing
// is requested after the wizard has been started with the form as its owner.
void OptionsPage::startEncoderWizard()
{
    WizardStart start;
    start.owner = form();
    start.variant = wpGetLame;
    WizardLauncher::instance()->startWizard(start);
    executeAction(kCloseTrayAction, true);
}

// Builds the Audio or Paths panel on the first visit and keeps it; later visits only switch. The
// null test on the member is what prevents a second panel.
void OptionsPage::tabChanged()
{
    const int index = tabs->TabIndex();
    bool built = false;
    if (index == kAudio && !panAudio) {
        // The Audio panel is made for a dialog with a DirectoryPlayList. A missing playlist or one
        // of another class is replaced before the panel is built, by one on the notes directory.
        const IPlaylistPtr playList = getDialog().getPlayList();
        if (!playList || playList->getClassName() != QLatin1String("DirectoryPlayList"))
            getDialog().setPlayList(std::make_shared<DirectoryPlayList>(AppProps::getMurmexNotesDirectory()));
        panAudio = own(new AudioSetUpPanel(form(), getDialog(), tabPanelBounds()));
        built = true;
    } else if (index == kPaths && !panPaths) {
        panPaths = own(new PathPanel(form(), tabPanelBounds(), getDialog()));
        built = true;
    }
    // A panel made just now has missed the earlier fitting of the page's texts; one built before
    // needs no second pass.
    if (built)
        followHostTextSize();
    showTabPanels();
}

// Does nothing on a hidden page, as showing a panel there would put it over another page;
// showComponents calls this again later. With index 2, for example, panMp3 is shown and the other
// panels that exist are hidden.
void OptionsPage::showTabPanels()
{
    if (!visible())
        return;
    const int index = tabs->TabIndex();
    panGeneral->setVisible(index == kGeneral);
    if (panAudio)
        panAudio->setVisible(index == kAudio);
    panMp3->setVisible(index == kFormats);
    if (panPaths)
        panPaths->setVisible(index == kPaths);
}

void OptionsPage::showComponents()
{
    // Runs first, because showTabPanels returns at once until visible() is true.
    AbstractPage::showComponents();
    showTabPanels();
}

void OptionsPage::activateAudioSettings()
{
    // Only the index is set: building and showing the panel is left to tabChanged, reached through
    // OnChange.
    tabs->setTabIndex(kAudio);
}

// Stops before anything changes on screen when AppProps does not accept the language. Otherwise
// the new captions are set before fitTexts measures them, and the dialog translates the rest of
// the window after the page.
void OptionsPage::languageSelected(int index)
{
    const QString locale = AppProps::languageNameToAbbrev(comboLang->itemText(index));
    if (!AppProps::setPreferredLanguage(locale))
        return;
    translate();
    fitTexts();
    getDialog().translate();
    // The local catalogue pages are written again, in the new language, when next shown.
    deleteFileIn(ZavSkinProvider::getInstance().SkinDir(), QStringLiteral("skinlist.html"));
    deleteFileIn(SoundEffect::getEffectsDir(), QStringLiteral("sounds.html"));
}

void OptionsPage::webmailClick()
{
    // Stored for ticking and unticking alike; the explanation below is only for ticking.
    AppProps::setUseWebmail(checkWebmail->isChecked());
    if (!checkWebmail->isChecked())
        return;
    const QString lineBreak = QStringLiteral("\r\n");
    UserDialogs::instance()->showMessage(MessageKind::Information,
        tellora::translate("The email button has now been reconfigured for sending web-based voice mail "
                           "messages. When using webmail, you need to add the recorded audio file as an "
                           "attachment. ")
            + tellora::translate("The path to this attachment is now copied to the clipboard every time you "
                                 "click the email icon. ")
            + lineBreak + lineBreak + tellora::translate("What you need to do in your browser: ") + lineBreak
            + tellora::translate(
                "Select the field where you can add an attachment. Then paste from the "
                "clipboard (one way to do this is to press the <SHIFT> and <INSERT> keys "
                "together). This tells your browser to attach your recorded voice message to "
                "your email message."));
}

// Stores the accessibility level, then swaps the default skin, and finally applies it to the open
// window. chosen stays null where no skin has to change: if the user picked another skin while
// large fonts were on, turning them off keeps that one.
void OptionsPage::largeFontsClick()
{
    try {
        const QString root = AppProps::rootKey();
        ZavSkinProvider& skins = ZavSkinProvider::getInstance();
        ZavSkin* chosen = nullptr;
        if (checkLargeFonts->isChecked()) {
            // The skin to return to is saved below only while the default is not already the large
            // fonts skin; otherwise ticking again would overwrite it with the large fonts skin
            // itself.
            AppProps::setIntegerProperty(root, QStringLiteral("AccessibilityLevel"), 1);
            // The skin the user had comes back when large fonts are turned off again.
            if (ZavSkinProvider::getDefaultSkinId() != ZavSkinProvider::largeFontsSkinId())
                AppProps::setStringProperty(root, kSkinBeforeLargeFonts,
                    ZavSkinProvider::getDefaultSkinId().toString(QUuid::WithBraces).toUpper());
            AppProps::setDefaultSkin(ZavSkinProvider::largeFontsSkinId());
            chosen = skins.requestSkin(ZavSkinProvider::largeFontsSkinId());
        } else {
            AppProps::setIntegerProperty(root, QStringLiteral("AccessibilityLevel"), 0);
            if (ZavSkinProvider::getDefaultSkinId() == ZavSkinProvider::largeFontsSkinId()) {
                // A saved text that is no valid id gives a null QUuid, and the built-in skin takes
                // its place.
                QUuid before(AppProps::getStringProperty(root, kSkinBeforeLargeFonts).trimmed());
                if (before.isNull())
                    before = ZavSkinProvider::builtInSkinId();
                AppProps::setDefaultSkin(before);
                chosen = skins.requestSkin(before);
            }
        }
        if (chosen) {
            // The provider's current default is set as well as the stored id above. The window
            // follows only if the dialog's form is a TFoSoundDialog2.
            skins.setDefaultSkin(chosen);
            if (auto* window = qobject_cast<TFoSoundDialog2*>(getDialog().getForm()))
                window->setSkin(chosen);
        }
    } catch (const std::exception&) {
        // A settings file that cannot be written leaves the box as the user set it.
    }
}

// Until the Audio tab is first opened there is no meter to feed, and levels are dropped.
void OptionsPage::notifyMicLevel(double level)
{
    if (panAudio)
        panAudio->notifyMicLevel(level);
}

void OptionsPage::onStateChanged(SoundMgrState* newState)
{
    if (panAudio)
        panAudio->onStateChanged(newState);
}

// The constructor calls this too, so the controls of both built tabs have to exist by then. Of the
// buttons in the loop, btnMp3Path is the one that can be missing.
void OptionsPage::skinChanged(const ZavSkin& skin)
{
    const TColor fore = skin.TrayForeground();
    const TColor back = skin.TrayBackground();
    for (TOzSpeedButton* button : { btnCloseTray, btnMp3Web, btnMp3Path })
        if (button) {
            skin.ButtonBuilder().updateButtonGlyph(button);
            page_look::setColours(button, fore);
        }
    if (panAudio)
        panAudio->skinChanged(skin);
    tabs->setColors(colorToQColor(fore), colorToQColor(back));
    tabFrame->setColors(colorToQColor(fore), colorToQColor(back));
    for (QWidget* widget : std::initializer_list<QWidget*> { panGeneral, panMp3, checkWebmail, checkSkin,
             checkLargeFonts, checkEnableMp3, checkMp3Emails, checkMp3Fotos, checkMp3Always })
        page_look::setColours(widget, fore, back);
    for (QLabel* label :
        { lblPage, lblLang, lblWebmail, lblSkin, lblLargeFonts, lblEdition, lblMp3Title, lblFormats })
        page_look::setColours(label, fore);
    // Starts from the combo box's own palette, so that roles other than Text keep their colours.
    QPalette white = comboLang->palette();
    white.setColor(QPalette::Text, colorToQColor(skin.WhiteForeground()));
    comboLang->setPalette(white);
}

void OptionsPage::fitTexts()
{
    // The General tab's captions stand in a column as wide as the widest of them needs with room
    // after it, the controls right of it.
    const std::initializer_list<QLabel*> rowLabels = { lblLang, lblWebmail, lblSkin, lblLargeFonts };
    // Starting from 70, the column only grows for long captions: if the widest needs 95, it
    // becomes 95 + 8 = 103 and the controls move to 8 + 103 = 111.
    int column = kOptionsRowLabelWidth;
    for (QLabel* label : rowLabels)
        column = std::max(column, label->sizeHint().width() + kOptionsRowLabelGap);
    for (QLabel* label : rowLabels)
        label->resize(column, std::max(kOptionsRowLabelHeight, label->sizeHint().height()));
    const int controlLeft = lblLang->x() + column;
    comboLang->move(controlLeft, comboLang->y());
    checkWebmail->setGeometry(
        controlLeft, checkWebmail->y(), widthToRightMargin(kPageLeft + controlLeft), checkWebmail->height());
    // Has to follow setGeometry, since it compares the caption with the box's new width.
    fitWebmailCaption();
    checkSkin->setGeometry(controlLeft, checkSkin->y(),
        std::max(kSkinBoxWidth, checkSkin->sizeHint().width()), checkSkin->height());
    checkLargeFonts->setGeometry(
        controlLeft, checkLargeFonts->y(), panGeneral->width() - controlLeft - 8, checkLargeFonts->height());
    lblEdition->adjustSize();

    page_look::fitLabel(lblFormats, QSize(kFormatListWidth, kFormatsCaptionHeight));
    // The format list shows its items whole; what stands below it moves down as far as it grows.
    const int frame = 2 * lboxFormats->frameWidth();
    // The list is never smaller than 250 by 50, and the frame counts on both sides. Three rows of
    // 20 with a frame of 1 need 3 * 20 + 2 = 62, so the height becomes 62.
    const QSize list = QSize(kFormatListWidth, kFormatListHeight)
                           .expandedTo(QSize(lboxFormats->sizeHintForColumn(0) + frame,
                               lboxFormats->count() * lboxFormats->sizeHintForRow(0) + frame));
    // Measured against the present height, from 50 to 62 the controls below move down 12. A second
    // call with the same font gives 0 and moves nothing, and a smaller font gives a negative
    // growth that moves them back up.
    const int growth = list.height() - lboxFormats->height();
    lboxFormats->resize(list);
    lboxFormats->doItemsLayout();
    for (QWidget* below : std::initializer_list<QWidget*> { lblMp3Title, btnMp3Web, btnMp3Path,
             checkEnableMp3, checkMp3Emails, checkMp3Fotos, checkMp3Always })
        if (below)
            below->move(below->x(), below->y() + growth);
    page_look::fitLabel(lblMp3Title, QSize(kMp3TitleWidth, kFormatsCaptionHeight));
    const GlyphBuilder& builder = hostSkin().ButtonBuilder();
    for (TOzSpeedButton* button : { btnMp3Web, btnMp3Path })
        if (button)
            page_look::fitButton(button, builder, kMp3ButtonWidth);
    if (panAudio)
        panAudio->fitTexts();
    if (panPaths)
        panPaths->fitTexts();
}

// Works one way only: once shortened, the caption stays short, even if the box becomes wider.
void OptionsPage::fitWebmailCaption()
{
    // On a narrow tray (a small screen's) the services' names give way to the caption itself.
    if (checkWebmail->sizeHint().width() > checkWebmail->width())
        checkWebmail->setText(tellora::translate("I use webmail"));
}

// Run by the constructor and again after a change of language, so it sets whole captions and never
// adds to the old ones. Panels not yet built are passed over.
void OptionsPage::translate()
{
    btnCloseTray->setCaption(tellora::translate("Done"));
    lblPage->setText(tellora::translate("Options"));
    lblLang->setText(tellora::translate("Language"));
    lblWebmail->setText(tellora::translate("Email"));
    checkWebmail->setText(tellora::translate("I use webmail"));
    lblSkin->setText(tellora::translate("Record"));
    checkSkin->setText(tellora::translate("Attach default skin"));
    checkSkin->setToolTip(NoHints() ? QString()
                                    : tellora::translate("If checked, any default skin will automatically be "
                                                         "attached to each message you record."));
    lblLargeFonts->setText(tellora::translate("Large fonts"));
    lblEdition->setText(QStringLiteral("Tellora ") + AppProps::getApplicationVersion());
    // The label has no layout to size it, so it is fitted to its new text here and again in
    // fitTexts when the font may have changed.
    lblEdition->adjustSize();
    lblFormats->setText(tellora::translate("Audio encoding format"));
    lblMp3Title->setText(tellora::translate("Mp3 Settings"));
    btnMp3Web->setCaption(withEllipsis("Find Mp3 encoder on the web"));
    if (btnMp3Path)
        btnMp3Path->setCaption(withEllipsis("Select Mp3 encoder"));
    checkEnableMp3->setText(tellora::translate("Enable Mp3 support"));
    checkMp3Emails->setText(tellora::translate("Use Mp3 for emails"));
    checkMp3Fotos->setText(tellora::translate("Use Mp3 for photos"));
    checkMp3Always->setText(tellora::translate("Always use Mp3"));
    // Kept across setTabs, so that a change of language leaves the user on the same tab. A
    // negative index, for no tab selected, becomes 0, the General tab.
    const int selected = tabs->TabIndex();
    {
        // With signals blocked, refilling the captions does not reach tabChanged, which could
        // build a panel or switch the one shown.
        const QSignalBlocker quiet(tabs);
        tabs->setTabs({ tellora::translate("General"), tellora::translate("Audio"),
            tellora::translate("Formats"), tellora::translate("Paths") });
        tabs->setTabIndex(std::max(selected, 0));
    }
    if (panAudio)
        panAudio->translate();
}

} // namespace tellora
