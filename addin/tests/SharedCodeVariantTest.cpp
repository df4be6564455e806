#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "common/TFoMessenger.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/FormatMgr.h"
#include "testing/RiffBuilder.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>

using namespace tellora;

namespace {

// Each case runs in one variant and leaves the main program's behind.
class SharedCodeVariantTest : public SoundLayerTest {
protected:
    void TearDown() override
    {
        setSharedCodeVariant(SharedCodeVariant::MainProgram);
        SoundLayerTest::TearDown();
    }
};

} // namespace

// Where the add-in's build of the shared code differs from the main program's, with nothing
// stored: the preferred formats, the encoder library, the extension of a format value outside
// the formats.
TEST_F(SharedCodeVariantTest, DifferencesBetweenTheMainProgramAndTheAddIn)
{
    const struct {
        SharedCodeVariant variant;
        TAudioFormat emailFormat;
        bool encoderFound; // a library to try, stored or our own
        const char* otherExtension;
    } cases[] = {
        { SharedCodeVariant::MainProgram, tafMp3, true, ".mp3" },
        { SharedCodeVariant::AddIn, tafWma, false, ".wma" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant == SharedCodeVariant::AddIn ? "add-in" : "main program");
        testing_support::TestEnvironment::clearHives();
        setSharedCodeVariant(c.variant);
        EXPECT_EQ(AppProps::getPreferredAudioFormat("email"), c.emailFormat);
        EXPECT_EQ(AppProps::getPreferredAudioFormat("default"), c.emailFormat);
        EXPECT_EQ(AppProps::getLameEncoderPath() != nullptr, c.encoderFound);
        FormatMgr formats;
        EXPECT_EQ(formats.audioFormatToExtension(static_cast<TAudioFormat>(7)), c.otherExtension);
        EXPECT_EQ(formats.audioFormatToZavExtension(static_cast<TAudioFormat>(7)), c.otherExtension);
        EXPECT_EQ(formats.audioFormatToExtension(tafAdpcm), ".wav");

        // What is stored counts in both.
        AppProps::setPreferredAudioFormat("email", tafWav);
        AppProps::setLameEncoderPath(FileInfo::create("/opt/lame/libmp3lame.so.0"));
        EXPECT_EQ(AppProps::getPreferredAudioFormat("email"), tafWav);
        ASSERT_NE(AppProps::getLameEncoderPath(), nullptr);
        EXPECT_EQ(AppProps::getLameEncoderPath()->FullName(), "/opt/lame/libmp3lame.so.0");
    }
}

// A dropped file is copied into the working folder; a sound is appended and selected without
// playing, a text file changes nothing; a second drop of the same name gets a name of its own.
TEST_F(SharedCodeVariantTest, DroppedFilesAreCopiedAndOnlySoundsJoinThePlaylist)
{
    setSharedCodeVariant(SharedCodeVariant::AddIn);
    const QString drops
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("drops").string());
    testing_support::writePcmWav(
        (drops + "/hello.wav").toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 0.5));
    QFile text(drops + "/notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a sound");
    text.close();
    auto list = std::make_shared<DirectoryPlayList>(DirectoryInfo::create(dir));
    const int before = list->Count();
    const ISoundStorePtr store = nullptr;

    EXPECT_FALSE(list->importDroppedFile(FileInfo::create(drops + "/notes.txt"), store, "Tellora/Word/1"));
    EXPECT_EQ(list->Count(), before);
    const QString working = SystemInfo::getWorkingDir("Tellora/Word/1")->FullName();
    EXPECT_TRUE(QFile::exists(working + "/notes.txt"));

    for (int drop = 1; drop <= 2; ++drop) {
        ASSERT_TRUE(list->importDroppedFile(FileInfo::create(drops + "/hello.wav"), store, "Tellora/Word/1"));
        EXPECT_EQ(list->Count(), before + drop);
        EXPECT_EQ(list->getSelectedIndex(), list->Count() - 1);
        EXPECT_TRUE(SoundMgr::isIdleNow());
    }
    QStringList copies = QDir(working).entryList({ "hello*.wav" }, QDir::Files);
    EXPECT_EQ(copies.size(), 2) << copies.join(' ').toStdString();
    QFile original(drops + "/hello.wav");
    QFile copy(working + "/hello.wav");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());

    AbstractPlaylist::copyPathToClipboard(FileInfo::create(working + "/hello.wav"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), working + "/hello.wav");
}

// The messenger window: the main program's belongs to the application object and stays when
// forgotten; the add-in's has no owner and is freed when forgotten.
TEST_F(SharedCodeVariantTest, MessengerWindowOwnerAndFreeing)
{
    const struct {
        SharedCodeVariant variant;
        bool ownedByApplication;
        bool freedWhenForgotten;
    } cases[]
        = { { SharedCodeVariant::MainProgram, true, false }, { SharedCodeVariant::AddIn, false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ownedByApplication ? "main program" : "add-in");
        setSharedCodeVariant(c.variant);
        TFoMessenger::freeAndNil();
        QPointer<TFoMessenger> window = TFoMessenger::getInstance();
        EXPECT_EQ(window->parent() == QCoreApplication::instance(), c.ownedByApplication);
        TFoMessenger::freeAndNil();
        EXPECT_FALSE(TFoMessenger::exists());
        EXPECT_EQ(window.isNull(), c.freedWhenForgotten);
        delete window.data();
    }
}
