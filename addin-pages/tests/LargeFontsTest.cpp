#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/PanelMgr.h"
#include "addin-pages/RecordingPageRules.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "common/SharedCodeVariant.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/RecordingOptions.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingWizardLauncher.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <functional>
#include <map>
#include <string>

// The recorder window's texts at the ordinary size and with the large-fonts skin: every text in a
// place of fixed size shows whole, and none is drawn over another.

using testing_support::processEventsUntil;

namespace {

// A text the window shows: where it is drawn, in window coordinates, and whether it is whole.
struct ShownText {
    QWidget* widget = nullptr;
    QString text;
    QRect drawn;
    bool whole = true;
    int pixels = 0;
};

QRect inWindow(const QWidget& widget, const QRect& rect)
{
    return rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
}

// Where a label's text lies inside it, as its alignment puts it there.
QRect labelTextRect(const QLabel& label)
{
    const QRect inside = label.contentsRect();
    const QSize needed
        = label.wordWrap() ? QSize(inside.width(), label.heightForWidth(inside.width())) : label.sizeHint();
    return QStyle::alignedRect(label.layoutDirection(), label.alignment(), needed, inside);
}

// Whether the label holds its whole text: wrapped, the height its lines need at its width; on one
// line, the text's advance and the font's height; on several lines, the size its lines need.
bool labelShowsWhole(const QLabel& label)
{
    const QRect inside = label.contentsRect();
    if (label.wordWrap())
        return label.heightForWidth(inside.width()) <= inside.height();
    if (label.text().contains(QLatin1Char('\n'))) {
        const QSize needed = label.sizeHint();
        return needed.width() <= label.width() && needed.height() <= label.height();
    }
    const QFontMetrics metrics = label.fontMetrics();
    return metrics.horizontalAdvance(label.text()) <= inside.width() && metrics.height() <= inside.height();
}

// The visible texts of the window: labels, check boxes, radio buttons, the captions of the
// skinned buttons, the chosen items of drop-down lists and the items of lists.
std::vector<ShownText> textsOf(QWidget& window)
{
    std::vector<ShownText> shown;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->isWindow())
            continue;
        ShownText entry;
        entry.widget = widget;
        entry.pixels = QFontInfo(widget->font()).pixelSize();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            entry.text = label->text();
            entry.drawn = inWindow(*label, labelTextRect(*label));
            entry.whole = labelShowsWhole(*label);
        } else if (auto* box = qobject_cast<QAbstractButton*>(widget)) {
            if (box->text().isEmpty())
                continue;
            entry.text = box->text();
            const QSize needed = box->sizeHint();
            entry.drawn = inWindow(*box, QRect(0, 0, std::min(needed.width(), box->width()), box->height()));
            entry.whole = needed.width() <= box->width()
                && box->fontMetrics().height() <= box->contentsRect().height();
        } else if (auto* button = qobject_cast<TOzSpeedButton*>(widget)) {
            if (button->Caption().isEmpty())
                continue;
            entry.text = button->Caption();
            entry.drawn = inWindow(*button, button->rect());
            entry.whole = button->fontMetrics().horizontalAdvance(entry.text) <= button->width();
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The chosen item in the field beside the arrow.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const QRect field = combo->style()->subControlRect(
                QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            entry.text = combo->currentText();
            entry.drawn = inWindow(*combo, combo->rect());
            entry.whole = combo->fontMetrics().horizontalAdvance(entry.text) <= field.width()
                && combo->fontMetrics().height() <= field.height();
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            // Every item shows whole: no part of the list lies behind a scroll bar.
            entry.text = QStringLiteral("%1 items").arg(list->count());
            entry.drawn = inWindow(*list, list->rect());
            entry.whole
                = !list->horizontalScrollBar()->isVisible() && !list->verticalScrollBar()->isVisible();
        } else
            continue;
        // The side bar's tip is cut where its text reaches past the bar.
        if (const QWidget* holder = widget->parentWidget();
            holder && holder->objectName() == QLatin1String("fSidePanel"))
            entry.whole = entry.whole && inWindow(*holder, holder->rect()).contains(entry.drawn);
        shown.push_back(entry);
    }
    return shown;
}

std::string describe(const ShownText& text)
{
    const QRect place = inWindow(*text.widget, text.widget->rect());
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(text.widget->objectName(), text.text.left(40))
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height())
        .toStdString();
}

// The key a text is known by in both runs: its name and what it says.
std::string keyOf(const ShownText& text)
{
    return (text.widget->objectName() + u'|' + text.text).toStdString();
}

bool isHeadText(const ShownText& text)
{
    // The head is a picture with its texts in fixed places, some of them over one another.
    return text.drawn.bottom() < sound_dialog_shape::kHeadSize.height() && text.drawn.right() < 362;
}

class LargeFontsTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        setSharedCodeVariant(SharedCodeVariant::AddIn);
        ZavSkinProvider::freeInstance();
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
        launcher = RecordingWizardLauncher::install();
        PanelMgr::getInstance().setDraw([] { return 10; }); // the longest tip's title
        AppProps::setRecordingOptions(0); // a take waits paused
    }
    void TearDown() override
    {
        PanelMgr::getInstance().setDraw({});
        SoundDialogWindowTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AbstractPageFactory::clearRegistry();
        ZavSkinProvider::freeInstance();
        WizardLauncher::setInstance(nullptr);
        setSharedCodeVariant(SharedCodeVariant::MainProgram);
    }
    TFoSoundDialog2& openWindow()
    {
        TFoSoundDialog2& w = open();
        w.move(0, 0);
        w.getTrayManager().setHelpShower([](QWidget*, const QString&) {});
        return w;
    }
    template <class W = QWidget> W* control(const char* name) const
    {
        return window->findChild<W*>(QLatin1String(name));
    }
    void clickTab(int tab)
    {
        auto* tabs = control<OzBiColorTabControl>("tabs");
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs->tabLabel(tab), Qt::LeftButton, {}, QPoint(3, 8));
        ASSERT_EQ(tabs->TabIndex(), tab);
    }
    // Large fonts ticked on the options page, as the user does; the tray closes again.
    void tickLargeFonts()
    {
        window->getTrayManager().showTray(QStringLiteral("OptionsPageFactory"));
        auto* large = control<QCheckBox>("checkLargeFonts");
        ASSERT_NE(large, nullptr);
        large->click();
        window->getTrayManager().hideTray();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The settings of a start without large fonts, the skins read anew.
    static void startWithOrdinaryFonts()
    {
        AppProps::setIntegerProperty(AppProps::rootKey(), QStringLiteral("AccessibilityLevel"), 0);
        AppProps::setDefaultSkin(ZavSkinProvider::builtInSkinId());
        ZavSkinProvider::freeInstance();
    }
    static SoundMgr& mgr() { return SoundMgr::getInstance(); }
    static bool waitFor(SoundMgrState* state)
    {
        return processEventsUntil([state] { return mgr().State() == state; });
    }
    // Every text of the window whole and no two page texts over one another; the texts by key.
    std::map<std::string, int> expectTextsWhole(const char* where)
    {
        SCOPED_TRACE(where);
        std::map<std::string, int> sizes;
        const std::vector<ShownText> shown = textsOf(*window);
        EXPECT_FALSE(shown.empty());
        for (const ShownText& text : shown) {
            EXPECT_TRUE(text.whole) << describe(text);
            sizes[keyOf(text)] = text.pixels;
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const ShownText& a = shown[i];
                const ShownText& b = shown[j];
                if (isHeadText(a) || isHeadText(b) || a.widget->isAncestorOf(b.widget)
                    || b.widget->isAncestorOf(a.widget))
                    continue;
                EXPECT_FALSE(a.drawn.intersects(b.drawn)) << describe(a) << " and " << describe(b);
            }
        return sizes;
    }
    // Every text known from before drawn about a quarter larger now (rounded to whole pixels).
    static void expectLarger(
        const std::map<std::string, int>& before, const std::map<std::string, int>& now, const char* where)
    {
        for (const auto& [key, pixels] : now)
            if (const auto was = before.find(key); was != before.end()) {
                EXPECT_GE(pixels * 8, was->second * 10 - 8) << where << ": " << key;
            }
    }
    void prepareTake()
    {
        QTest::mouseClick(control("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(waitFor(SoundMgrPausingRecord::instance()));
    }

    std::shared_ptr<RecordingWizardLauncher> launcher;
};

} // namespace

// Each page of the tray, built at the ordinary size and again after Large fonts was ticked: at
// both sizes every text shows whole beside the others, and with large fonts every text is larger.
TEST_F(LargeFontsTest, EveryPagesTextsShowWholeAtBothSizes)
{
    const auto showTray = [this](const char* factory) {
        return [this, factory] {
            ASSERT_NE(window->getTrayManager().showTray(QLatin1String(factory)), nullptr);
        };
    };
    const auto optionsTab = [this](int tab) {
        return [this, tab] {
            ASSERT_NE(window->getTrayManager().showTray(QStringLiteral("OptionsPageFactory")), nullptr);
            if (tab > 0)
                clickTab(tab);
        };
    };
    const auto prepareTake = [this] { LargeFontsTest::prepareTake(); };
    const auto recordingTab = [this, prepareTake](int tab) {
        return [this, prepareTake, tab] {
            prepareTake();
            control<OzBiColorTabControl>("tabs")->setTabIndex(tab);
        };
    };
    const auto finishTake = [this, prepareTake] {
        prepareTake();
        mgr().pause();
        ASSERT_TRUE(waitFor(SoundMgrRecording::instance()));
        mgr().stop();
        ASSERT_TRUE(waitFor(SoundMgrIdle::instance()));
        ASSERT_EQ(control<QLabel>("lblPage")->text(), "Finished");
    };
    const struct {
        const char* name;
        std::function<void()> open;
    } pages[] = {
        { "options-general", optionsTab(0) },
        { "options-audio", optionsTab(1) },
        { "options-formats", optionsTab(2) },
        { "options-paths", optionsTab(3) },
        { "menu", showTray("MenuPageFactory") },
        { "folder", showTray("DirectoryListPageFactory") },
        { "speech-to-text", showTray("TranscriptionPageFactory") },
        { "recording-ready", prepareTake },
        // The side bar's tip is drawn at random: each of them.
        { "recording-ready-photos-tip",
            [prepareTake] {
                PanelMgr::getInstance().setDraw([] { return 60; });
                prepareTake();
            } },
        { "recording-ready-facebook-tip",
            [prepareTake] {
                PanelMgr::getInstance().setDraw([] { return 90; });
                prepareTake();
            } },
        { "recording-photo", recordingTab(recording_page_rules::tabPhoto) },
        { "recording-skin", recordingTab(recording_page_rules::tabSkin) },
        { "recording-sound-effect",
            [recordingTab] {
                AppProps::setRecordingMode(rmWmaDubbing);
                recordingTab(recording_page_rules::tabSoundEffect)();
            } },
        { "recording-finished", finishTake },
        { "recording-finished-webmail",
            [finishTake] {
                AppProps::setUseWebmail(true);
                finishTake();
            } },
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        std::map<std::string, int> ordinary;
        for (const bool large : { false, true }) {
            openWindow();
            if (large) {
                tickLargeFonts();
                ASSERT_EQ(window->skin().SkinId(), ZavSkinProvider::largeFontsSkinId());
            }
            page.open();
            QCoreApplication::processEvents();
            const std::string where = std::string(page.name) + (large ? ", large fonts" : ", ordinary");
            const std::map<std::string, int> sizes = expectTextsWhole(where.c_str());
            saveGrab(*window,
                QStringLiteral("LargeFonts-%1%2").arg(QLatin1String(page.name), large ? "-large" : ""));
            if (!large)
                ordinary = sizes;
            else
                expectLarger(ordinary, sizes, where.c_str());
            if (SoundMgr::getInstance().State() != SoundMgrIdle::instance()) {
                mgr().stop();
                ASSERT_TRUE(waitFor(SoundMgrIdle::instance()));
            }
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (large)
                startWithOrdinaryFonts();
            AppProps::setRecordingMode(rmWav);
            AppProps::setUseWebmail(false);
        }
    }
}

// Pages built before the texts grew follow at once: the options page, its Audio and Paths tabs
// visited before Large fonts is ticked; and the recording page, whose Skin tab takes a skin of
// larger texts during the take.
TEST_F(LargeFontsTest, PagesBuiltBeforeTheTextsGrewFollowAtOnce)
{
    // A downloaded skin that asks for larger texts, as the large-fonts skin does; a download
    // leaves the skin folder's local page to be written anew.
    const QUuid larger("{7e1f0c2d-4a5b-4c6d-8e9f-a0b1c2d3e4f5}");
    writeLocalSkin(larger, "title=Larger\r\nversion=2.0\r\nfont.size=10\r\n");
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + "/Tellora/Skins/skinlist.html");
    openWindow();
    ASSERT_NE(window->getTrayManager().showTray(QStringLiteral("OptionsPageFactory")), nullptr);
    std::map<int, std::map<std::string, int>> ordinary;
    for (const int tab : { 1, 3, 2, 0 }) {
        clickTab(tab);
        ordinary[tab] = expectTextsWhole("options, ordinary");
    }
    control<QCheckBox>("checkLargeFonts")->click();
    ASSERT_EQ(window->skin().SkinId(), ZavSkinProvider::largeFontsSkinId());
    for (const int tab : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(tab);
        clickTab(tab);
        expectLarger(ordinary[tab], expectTextsWhole("options, large fonts"), "options, large fonts");
        saveGrab(*window, QStringLiteral("LargeFonts-ticked-on-options-tab%1").arg(tab));
    }
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    startWithOrdinaryFonts();

    openWindow();
    prepareTake();
    const std::map<std::string, int> before = expectTextsWhole("recording page, ordinary");
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
    ASSERT_TRUE(clickSkinThumbnail(control("SkinPanel")->findChild<QListWidget*>("thumbSkins"), larger));
    ASSERT_EQ(window->skin().SkinId(), larger);
    expectTextsWhole("recording page, skin tab, larger skin");
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabTitle);
    expectLarger(before, expectTextsWhole("recording page, larger skin"), "recording page, larger skin");
    saveGrab(*window, "LargeFonts-skin-chosen-during-take");
    mgr().stop();
    ASSERT_TRUE(waitFor(SoundMgrIdle::instance()));
}
