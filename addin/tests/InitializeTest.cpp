#include "addin/ControlWindow.h"
#include "addin/tests/AddInModuleFixture.h"
#include "shell/TfoMainSquare.h"

#include "addin/ZavForMSOIdentifiers.h"
#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/RecorderWindowHooks.h"
#include "common/SharedCodeVariant.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/pack/Registration.h"
#include "platform/registry/Registry.h"

#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <gmock/gmock.h>

using namespace tellora;
using platform::registry::Hive;
using platform::registry::Registry;

// Initialise in the word processor: its settings, the voice folder, the six page factories in
// their order, no hints, the add-in's variant of the shared code, and the log.
TEST_F(AddInModuleTest, InitializeStartsTheSharedCodeForTheWordProcessor)
{
    writeLoggingProperties();
    connect();

    ASSERT_NE(AppProps::getInstance(), nullptr);
    EXPECT_EQ(AppProps::getInstance()->ModuleName(), "mso-word");
    EXPECT_TRUE(AppProps::getMurmexNotesDirectory()->Exists());
    EXPECT_TRUE(NoHints());
    EXPECT_TRUE(isAddInVariant());
    EXPECT_EQ(addin::TAddInModule::currentAddInModule(), module.get());
    EXPECT_EQ(module->currentSlideId(), INT_MAX);
    EXPECT_TRUE(module->debugging());

    const char* order[] = { "DirectoryListPageFactory", "MenuPageFactory", "RecordingPageFactory",
        "OptionsPageFactory", "TranscriptionPageFactory", "SkinPageFactory" };
    ASSERT_EQ(AbstractPageFactory::registeredCount(), 6);
    // Order shows in the ties: with no playlist the menu page (registered before the equal ones).
    for (const char* name : order)
        EXPECT_NE(AbstractPageFactory::getPageFactory(name), nullptr) << name;

    const QString log = readAll(logFile());
    const QStringList lines = { "ROOT - Logging started", "TTellora_MSO - Initializing add-in module",
        "TTellora_MSO - Application is: WORD" };
    int at = 0;
    for (const QString& line : lines) {
        const int found = log.indexOf(line, at);
        EXPECT_GE(found, 0) << line.toStdString() << " in\n" << log.toStdString();
        at = std::max(at, found);
    }
    // The module's working folder is its own, below the word processor's.
    EXPECT_TRUE(module->workingFolder().startsWith(privateFolder() + "/Word/"));
    EXPECT_TRUE(QDir(module->workingFolder()).exists());
}

// Each office program starts the add-in its own way: its settings, its log and the line naming
// it, its working folder, and in a command-bar program the drop of the pack's kept controls when
// the host lost the button (the mail program keeps them). The settings are one per process, so
// each host starts in a process of its own, which reports what it found.
TEST_F(AddInModuleTest, InitializeForEachOfficeProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        LONG type;
        const char* host;
        const char* settings;
        const char* logLine;
        const char* folder; // below the private working folder; "none" when there is none
        const char* controls; // the pack's kept controls after start-up
    } cases[] = {
        { ohtExcel, "Excel", "mso-excel", "Application is: EXCEL", "Excel", "dropped" },
        { ohtWord, "Word", "mso-word", "Application is: WORD", "Word", "dropped" },
        { ohtOutlook, "Outlook", "mso-outlook", "Application is: Outlook", "Outlook", "kept" },
        { ohtPowerPoint, "PowerPoint", "mso-powerpoint", "Application is: POWERPOINT", "none", "dropped" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const auto startAndReport = [&] {
            writeLoggingProperties();
            const std::string controls
                = platform::office::pack::addInKeyPath(c.host, addin::kProgId) + "\\Controls";
            Registry::createKey(Hive::CurrentUser, controls);
            connect("11.0", c.type);
            // The host's folder below the private one, made and the process's own.
            const QString folder = module->workingFolder();
            const QString base = privateFolder() + "/";
            QString where = folder.isEmpty() ? QStringLiteral("none") : folder;
            if (folder.startsWith(base) && QDir(folder).exists()
                && folder.endsWith("/" + QString::number(::getpid())))
                where = folder.mid(base.size()).section(u'/', 0, 0);
            std::fprintf(stderr, "settings: %s\nfolder: %s\ncontrols: %s\nlog:\n%s\n",
                qPrintable(AppProps::getInstance()->ModuleName()), qPrintable(where),
                Registry::keyExists(Hive::CurrentUser, controls) ? "kept" : "dropped",
                qPrintable(readAll(logFile(QLatin1String(c.host)))));
            std::fflush(stderr);
            std::_Exit(0);
        };
        EXPECT_EXIT(startAndReport(), ::testing::ExitedWithCode(0),
            ::testing::AllOf(::testing::HasSubstr(std::string("settings: ") + c.settings + "\n"),
                ::testing::HasSubstr(std::string("folder: ") + c.folder + "\n"),
                ::testing::HasSubstr(std::string("controls: ") + c.controls + "\n"),
                ::testing::HasSubstr("TTellora_MSO - Initializing add-in module"),
                ::testing::HasSubstr(std::string("TTellora_MSO - ") + c.logLine + "\n")));
    }
}

TEST_F(AddInModuleTest, WithoutLoggingPropertiesNothingIsLogged)
{
    connect();
    EXPECT_FALSE(QFile::exists(logFile()));
    EXPECT_EQ(TLogger::getRootLogger()->level(), LogLevel::Off);
    EXPECT_FALSE(module->debugging());
}

// In a command-bar office program, the pack's kept controls go when the host lost the button,
// so that the bar is built anew; the ribbon programs keep them.
TEST_F(AddInModuleTest, StaleBarControlsAreDroppedOnlyInCommandBarHosts)
{
    const std::string controls = platform::office::pack::addInKeyPath("Word", addin::kProgId) + "\\Controls";
    const struct {
        const char* version;
        bool keyStays;
    } cases[] = { { "11.0", false }, { "16.0", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Registry::createKey(Hive::CurrentUser, controls);
        connect(c.version);
        EXPECT_EQ(Registry::keyExists(Hive::CurrentUser, controls), c.keyStays);
        // The bar and its button are in the host either way.
        platform::com::ComPtr<ICommandBarButton> button;
        platform::com::ComPtr<ICommandBars> bars;
        application->get_CommandBars(bars.put());
        bars->FindControl(platform::com::ComBstr(std::string_view(addin::kBarMurmexTag)).get(), button.put());
        EXPECT_TRUE(button);
        module->OnDisconnection(ext_dm_HostShutdown);
        connected = false;
    }
}

// The bar button and the ribbon button show the faces the build drew into the install folder
// (the build folder, for the tests).
TEST_F(AddInModuleTest, TheButtonsCarryTheFacesTheBuildDrew)
{
    connect();

    const auto& bars = application->commandBars().bars();
    const auto bar
        = std::find_if(bars.begin(), bars.end(), [](const auto& b) { return b->name() == "Tellora"; });
    ASSERT_NE(bar, bars.end());
    ASSERT_EQ((*bar)->buttons().size(), 1u);
    const QString icon = QString::fromStdString((*bar)->buttons().front()->picture());

    platform::com::ComBstr xml;
    ASSERT_EQ(module->GetCustomUI(
                  platform::com::ComBstr(std::string_view("Microsoft.Word.Document")).get(), xml.out()),
        S_OK);
    const QRegularExpressionMatch image
        = QRegularExpression(QStringLiteral("<button [^>]* image=\"([^\"]*)\""))
              .match(QString::fromStdString(xml.toUtf8()));
    ASSERT_TRUE(image.hasMatch()) << xml.toUtf8();
    const QString glyph = image.captured(1);

    const struct {
        QString file;
        int size;
    } faces[] = { { icon, 16 }, { glyph, 32 } };
    for (const auto& face : faces) {
        SCOPED_TRACE(face.file.toStdString());
        EXPECT_TRUE(face.file.startsWith(QStringLiteral(BUILD_IMAGES "/")));
        const QImage picture(face.file);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(face.size, face.size));
        EXPECT_TRUE(picture.hasAlphaChannel());
        EXPECT_EQ(picture.pixelColor(0, face.size - 1).alpha(), 0) << "transparent beside the bubble's tail";
        EXPECT_EQ(picture.pixelColor(face.size / 2, face.size / 8).alpha(), 255) << "the bubble";
    }
}

TEST(OutlookVersion, FirstTwoCharactersAsNumber)
{
    const struct {
        const char* text;
        int version;
    } cases[] = { { "16.0.0", 16 }, { "12.0", 12 }, { "9.0", 0 }, { "", 0 }, { "x1", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(tellora::addin::TAddInModule::outlookVersionOf(c.text), c.version) << c.text;
}

// The word processor's button: nothing without an open document; with one the launch reaches
// the document's control panel (which beeps until the document playlist exists).
TEST_F(AddInModuleTest, WordButtonWithoutADocumentDoesNothing)
{
    connect();
    const platform::com::ComBstr button(std::string_view(addin::kRibbonZavButton));
    ASSERT_EQ(module->OnAction(button.get()), S_OK);
    EXPECT_EQ(dialogs->beeps, 0);

    application->setDocument(
        std::make_shared<platform::office::WordDocument>(office_testing::copyOfLetter()));
    ASSERT_EQ(module->OnAction(button.get()), S_OK);
    // With a document the control window opens over the document's playlist.
    EXPECT_EQ(dialogs->beeps, 0);
    TfoMainSquare* window = addin::ControlWindow::getLiveInstance();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->getPlayList());
    EXPECT_EQ(window->getPlayList()->getClassName(), QStringLiteral("DocumentWrapper"));
    EXPECT_EQ(window->getPlayList()->getModuleTitle(), QStringLiteral("Word"));
    addin::ControlWindow::closeInstance();
}
