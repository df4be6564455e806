#pragma once

#include "addin-pages/tests/SoundDialogFixture.h"
#include "addin-pages/tests/TrayPageFakes.h"

#include "addin-pages/PanelMgr.h"
#include "addin-pages/RecordingPage.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/controls/OzBiColorTabControl.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundMgrPlayingPhase.h"

#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <string>
#include <vector>

// The recording page in the recorder window's tray over the real sound manager and the fake
// recorder component, whose events drive the states.

class RecordingPageTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
        PanelMgr::getInstance().setDraw([] { return 50; });
        SoundEffect::clearNextEffectSettings();
    }
    void TearDown() override
    {
        SoundEffect::clearNextEffectSettings();
        PanelMgr::getInstance().setDraw({});
        SoundDialogWindowTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tray_fakes::gJournal = nullptr;
        AbstractPageFactory::clearRegistry();
    }
    TFoSoundDialog2& openWindow()
    {
        TFoSoundDialog2& w = open();
        w.getTrayManager().setHelpShower([](QWidget*, const QString&) {});
        return w;
    }
    static SoundMgr& mgr() { return SoundMgr::getInstance(); }
    static bool waitFor(SoundMgrState* state)
    {
        return processEventsUntil([state] { return mgr().State() == state; });
    }
    // Record on the head; the take waits paused ("Ready to record").
    void prepareTake()
    {
        QTest::mouseClick(window->findChild<QWidget*>("btnRecord"), Qt::LeftButton);
        ASSERT_TRUE(waitFor(SoundMgrPausingRecord::instance()));
    }
    void runTake()
    {
        mgr().pause();
        ASSERT_TRUE(waitFor(SoundMgrRecording::instance()));
    }
    void stopTake()
    {
        mgr().stop();
        ASSERT_TRUE(waitFor(SoundMgrIdle::instance()));
    }
    RecordingPage* page() const
    {
        return qobject_cast<RecordingPage*>(window->getTrayManager().getRecordingPage());
    }
    // A control of the recording page now in the tray (a page released a moment ago may still
    // be there, hidden).
    template <class T = QWidget> T* control(const char* name) const
    {
        const QString wanted = QLatin1String(name);
        T* found = nullptr;
        if (RecordingPage* current = page())
            for (QObject* owned : current->components()) {
                found
                    = owned->objectName() == wanted ? qobject_cast<T*>(owned) : owned->findChild<T*>(wanted);
                if (found)
                    break;
            }
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString title() const { return control<QLabel>("lblPage")->text(); }
    QString hint() const { return control<QLabel>("lblSubtitle")->text(); }
    // The hint shows whole: on one line, as wide as its text, inside the tray.
    void expectHintFits() const
    {
        const auto* label = control<QLabel>("lblSubtitle");
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << hint().toStdString();
        EXPECT_LE(label->geometry().right(), sound_dialog_shape::trayInside(window->size()).right());
    }
    bool shown(const char* name) const { return control(name)->isVisible(); }
    // The visible tabs as their indexes ("024").
    std::string tabsShown() const
    {
        auto* tabs = control<OzBiColorTabControl>("tabs");
        std::string shownTabs;
        for (int tab = 0; tab < 5; ++tab)
            if (tabs->isTabVisible(tab))
                shownTabs += char('0' + tab);
        return shownTabs;
    }
    int selectedTab() const { return control<OzBiColorTabControl>("tabs")->TabIndex(); }
    // What the window shows around a take: the tray's page, the selection in the playlist, the
    // head's title, length and buttons, and the folder page's rows.
    std::string trayListAndHead() const
    {
        TFoSoundDialog2& w = *window;
        AbstractPage* active = w.getTrayManager().getActivePage();
        QStringList shown { active && active->visible() ? active->pageClassName() : QStringLiteral("no page"),
            w.isTrayOpen() ? QStringLiteral("tray open") : QStringLiteral("tray closed"),
            QStringLiteral("%1 of %2").arg(w.getPlayList()->getSelectedIndex()).arg(w.getPlayList()->Count()),
            w.findChild<QLabel*>("lblTitle")->text(), w.findChild<QLabel*>("lblLength")->text(),
            w.findChild<QWidget*>("btnPrevious")->isEnabled() ? "Previous" : "no Previous",
            w.findChild<QWidget*>("btnNext")->isEnabled() ? "Next" : "no Next",
            w.findChild<TOzSpeedButton*>("btnRecord")->Down() ? "Record down" : "Record up" };
        // A page released a moment ago may still be there, hidden.
        for (auto* list : w.findChildren<QListWidget*>("listFiles"))
            for (int i = 0; list->isVisible() && i < list->count(); ++i)
                shown << list->item(i)->text();
        return shown.join(QStringLiteral(" | ")).toStdString();
    }
    std::vector<Report> warnings() const
    {
        std::vector<Report> found;
        for (const Report& report : reports)
            if (report.level == 1)
                found.push_back(report);
        return found;
    }
};
