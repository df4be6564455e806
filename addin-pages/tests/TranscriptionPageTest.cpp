#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/DirectoryFileListPage.h"
#include "addin-pages/TranscribeEdit.h"
#include "addin-pages/TranscriptionPage.h"
#include "addin-pages/TranscriptionPanel.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "platform/speech/SpeechModel.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundTrack.h"
#include "testing/ScriptedTranscription.h"

#include <QPointer>

// "Speech to text" in the recorder window's tray, with the window's own factories, over the real
// sound manager and the fake recorder component.

namespace speech = platform::speech;

namespace {

class TranscriptionPageTest : public SoundDialogPagesTest {
protected:
    // A WMA file (the fake component keeps its tags) whose header holds the transcript, as an
    // earlier run left it, and the skin of its own when one is given.
    void writeTranscript(const QString& name, const QString& transcript, const QUuid& skinId = {})
    {
        QFile file(voice + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("WMA stand-in");
        file.close();
        auto store = SoundTrackFactory::getDefaultFactory()->getStore();
        const ISoundTrackPtr sound = SoundTrack::createFromFile(FileInfo::create(voice + "/" + name), store);
        ASSERT_TRUE(sound);
        sound->setTranscript(transcript);
        sound->setSkinId(skinId);
        store->saveHeader(sound, false);
        ASSERT_TRUE(reports.empty()) << reports.front().text.toStdString();
        const ISoundTrackPtr fresh = SoundTrack::createFromFile(FileInfo::create(voice + "/" + name), store);
        ASSERT_TRUE(fresh->getHeaderEditor()->loadHeaderInfo(fresh, true));
        ASSERT_EQ(fresh->getTranscript(), transcript);
    }
    void select(const QString& name)
    {
        auto& list = dynamic_cast<IDirectoryPlayList&>(*window->getPlayList());
        ASSERT_GE(list.selectFile(FileInfo::create(voice + "/" + name)), 0);
    }
    AbstractPage* activePage() const { return window->getTrayManager().getActivePage(); }
    TranscriptionPage* transcriptionPage() const { return qobject_cast<TranscriptionPage*>(activePage()); }
    QString editorText() const
    {
        TranscriptionPage* page = transcriptionPage();
        return page ? page->panel()->editor()->toPlainText() : QStringLiteral("<no page>");
    }
};

const QString kTranscriptA = QStringLiteral("{0sec}go forward\n{1.5sec} stop");
const QString kTranscriptB = QStringLiteral("{0sec}turn left");
const QString kTranscriptC = QStringLiteral("{0sec}turn right\n{0.5sec} faster");

} // namespace

// The page shows the current sound's transcript in the panel at the page's place below its title.
TEST_F(TranscriptionPageTest, ThePageShowsTheSoundsTranscriptBelowItsTitle)
{
    TFoSoundDialog2& w = open();
    w.move(0, 0);
    w.executeAction(ACTION_TRANSCRIBE, false);
    ASSERT_TRUE(w.isTrayOpen());
    TranscriptionPage* page = transcriptionPage();
    ASSERT_NE(page, nullptr);
    auto* title = w.findChild<QLabel*>("lblPage");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Speech to text"));
    EXPECT_EQ(title->geometry(), QRect(402, 76, 350, 30));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(page->panel()->parentWidget(), &w) << "the panel lies on the window's form";
    EXPECT_EQ(page->panel()->geometry(), QRect(402, 134, w.width() - 447, w.height() - 179));
    EXPECT_TRUE(page->panel()->isVisible());
    EXPECT_TRUE(editorText().isEmpty()) << "a.wav has no transcript";

    // The page goes with its controls when the tray closes.
    QPointer<TranscriptionPanel> panel = page->panel();
    w.executeAction(73, false);
    EXPECT_FALSE(w.isTrayOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
    EXPECT_EQ(w.findChild<QLabel*>("lblPage"), nullptr);
}

// Choosing a sound that has a transcript brings the page up when the tray is closed or shows the
// folder; with the page up it follows the choice; a sound without a transcript closes it.
TEST_F(TranscriptionPageTest, ASoundWithATranscriptBringsThePageUpAndOneWithoutClosesIt)
{
    writeTranscript("b.wma", kTranscriptB);
    writeTranscript("c.wma", kTranscriptC);
    TFoSoundDialog2& w = open();
    w.move(0, 0);
    ASSERT_EQ(w.getSound()->getClassification()->Name(), QStringLiteral("a.wav"));
    EXPECT_FALSE(w.isTrayOpen()) << "a.wav has no transcript";

    select("b.wma");
    ASSERT_TRUE(w.isTrayOpen()) << "from a closed tray";
    ASSERT_NE(transcriptionPage(), nullptr);
    EXPECT_EQ(editorText(), kTranscriptB);
    saveGrab(w, "TranscriptionPage");

    // With the page up, another sound's transcript replaces the text in the same page.
    TranscriptionPage* page = transcriptionPage();
    select("c.wma");
    EXPECT_EQ(transcriptionPage(), page);
    EXPECT_EQ(editorText(), kTranscriptC);

    select("a.wav");
    EXPECT_FALSE(w.isTrayOpen()) << "no transcript: the page closes the tray";
    EXPECT_EQ(activePage(), nullptr);

    // Over the folder page the choice switches to the transcript.
    QTest::mouseClick(w.findChild<QWidget*>("imgTrayButton"), Qt::LeftButton);
    ASSERT_NE(qobject_cast<DirectoryFileListPage*>(activePage()), nullptr);
    select("b.wma");
    ASSERT_NE(transcriptionPage(), nullptr);
    EXPECT_TRUE(w.isTrayOpen());
    EXPECT_EQ(editorText(), kTranscriptB);
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// A window that starts on a sound with a transcript opens on the page.
TEST_F(TranscriptionPageTest, AWindowStartingOnATranscriptOpensThePage)
{
    writeTranscript("0.wma", kTranscriptA);
    TFoSoundDialog2& w = open();
    EXPECT_TRUE(w.isTrayOpen());
    EXPECT_EQ(editorText(), kTranscriptA);
}

// Without the recogniser's model the page explains, in the editor, how to write a transcript.
TEST_F(TranscriptionPageTest, WithoutTheModelTheEditorExplainsAndTheFileKeepsItsTranscript)
{
    const auto scratch = testing_support::TestEnvironment::makeScratchDir("no-model");
    const speech::RecognizerConfig before = speech::SpeechModel::configuration();
    speech::RecognizerConfig missing = before;
    missing.modelFolder = scratch / "no-model";
    speech::SpeechModel::setConfiguration(missing);
    struct Restore {
        speech::RecognizerConfig config;
        ~Restore() { speech::SpeechModel::setConfiguration(config); }
    } restore { before };

    TFoSoundDialog2& w = open();
    w.executeAction(ACTION_TRANSCRIBE, false);
    ASSERT_NE(transcriptionPage(), nullptr);
    QTest::mouseClick(
        transcriptionPage()->panel()->findChild<TOzSpeedButton*>("btnTranscribe"), Qt::LeftButton);
    EXPECT_TRUE(editorText().startsWith(QStringLiteral("***  Automatic Transcription not supported  ***")))
        << editorText().toStdString();
    EXPECT_FALSE(transcriptionPage()->panel()->isTranscribing());
    saveGrab(w, "TranscriptionPage_without_model");
}

// The open page takes the colours of every skin the window changes to: the one a chosen sound
// carries, and a default skin switched by the user.
TEST_F(TranscriptionPageTest, ASkinChangeRecoloursTheOpenPage)
{
    const QUuid dusk = writeDuskSkin();
    struct Case {
        const char* name;
        bool duskIsDefault;
        std::function<void(TFoSoundDialog2&)> change;
        QUuid shown;
    };
    const Case cases[] = {
        { "the chosen sound's own skin", false, [this](TFoSoundDialog2&) { select("c.wma"); }, dusk },
        { "the default skin switched back to the built-in one", true,
            [](TFoSoundDialog2& w) { w.executeAction(42, false); }, ZavSkin::defaultSkinId() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppProps::setStringProperty(
            AppProps::rootKey(), "DefaultSkin", c.duskIsDefault ? dusk.toString() : QString());
        ZavSkinProvider::freeInstance();
        writeTranscript("0.wma", kTranscriptA);
        writeTranscript("c.wma", kTranscriptC, dusk);
        TFoSoundDialog2& w = open();
        w.move(0, 0);
        TranscriptionPage* page = transcriptionPage();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(w.skin().SkinId(), c.shown);

        c.change(w);
        ASSERT_EQ(w.skin().SkinId(), c.shown);
        ASSERT_EQ(transcriptionPage(), page) << "the same page, recoloured";
        const ZavSkin& skin = w.skin();
        TranscriptionPanel* panel = page->panel();
        EXPECT_EQ(panel->palette().color(QPalette::Window), colorToQColor(skin.TrayBackground()));
        EXPECT_EQ(w.findChild<QLabel*>("lblPage")->palette().color(QPalette::WindowText),
            colorToQColor(skin.TrayForeground()));
        EXPECT_EQ(panel->editor()->palette().color(QPalette::Text), colorToQColor(skin.WhiteForeground()));
        EXPECT_EQ(panel->findChild<TOzSpeedButton*>("btnTranscribe")->palette().color(QPalette::ButtonText),
            colorToQColor(skin.TrayForeground()));
        saveGrab(w, QStringLiteral("TranscriptionPage_skin_") + (c.duskIsDefault ? "built_in" : "dusk"));
    }
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

// Choosing another sound with a transcript while the recogniser hears the first one leaves the
// heard text to the heard sound; the page then shows the chosen sound's transcript.
TEST_F(TranscriptionPageTest, ChoosingAnotherTranscriptDuringARunKeepsEachTextWithItsSound)
{
    writeTranscript("0.wma", kTranscriptA);
    writeTranscript("b.wma", kTranscriptB);
    TFoSoundDialog2& w = open();
    ASSERT_NE(transcriptionPage(), nullptr);
    TranscriptionPanel* panel = transcriptionPage()->panel();
    testing_support::ScriptedRun run;
    panel->setTranscriber(run.transcriber());
    dialogs->answers = { DialogButton::Ok };
    QTest::mouseClick(panel->findChild<TOzSpeedButton*>("btnTranscribe"), Qt::LeftButton);
    ASSERT_EQ(run.runs, 1);
    const ISoundTrackPtr heard = run.sound;
    run.say(tpProgress, QStringLiteral("go"), 800);

    select("b.wma");
    ASSERT_EQ(transcriptionPage(), qobject_cast<TranscriptionPage*>(activePage()));
    EXPECT_EQ(editorText(), QStringLiteral("{0sec}go\n{0.8sec} ")) << "the run's text stays while it runs";
    run.say(tpProgress, QStringLiteral("stop"), 1500);
    run.say(tpFinished);

    EXPECT_EQ(heard->getTranscript(), QStringLiteral("{0sec}go\n{0.8sec} stop"));
    EXPECT_EQ(w.getSound()->getTranscript(), kTranscriptB) << "the chosen sound keeps its own";
    EXPECT_EQ(editorText(), kTranscriptB) << "the page shows the chosen sound's transcript";
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}
