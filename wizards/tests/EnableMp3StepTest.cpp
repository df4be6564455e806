// The MP3 encoder set-up offscreen: the notices, the confirmation that unlocks the buttons, an
// existing library chosen from the recording options, and the package installer reached through
// a stand-in gdbus on the test's PATH.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/Translation.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "testing/fakes/FakeVoiceRecorderServer.h"
#include "wizards/LameEncoderCheck.h"
#include "wizards/TStepEnableMp3.h"
#include "wizards/TfoWizard.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// The use whose audio format these tests set and read back; formats are kept per use.
const QString kDefaultUse = QStringLiteral("default");

// Gives each test an empty settings store, a scratch folder placed first on the PATH, recorded
// dialogs and a switch for whether libmp3lame is present. Tests open the wizard through openWizard
// or openFromRecordingOptions and then work its controls by their object names.
class EnableMp3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLanguage(QStringLiteral("en_US"));
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
        testing_support::TestEnvironment::clearHives();
        scratch
            = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("mp3setup").string());
        // The probe reads the member on each call, so a test can change libmp3lamePresent while
        // the wizard is open and the next check sees the new value.
        setLibmp3lameProbe([this] { return libmp3lamePresent; });
        dialogs = RecordingUserDialogs::install();
        oldPath = qgetenv("PATH");
        // Being first on the PATH, the scratch folder's gdbus is found before an installed one.
        qputenv("PATH", scratch.toLocal8Bit() + ':' + oldPath);
        // No encoder at all.
        AppProps::setLameEncoderPath(FileInfo::create(scratch + QStringLiteral("/none.so")));
    }
    void TearDown() override
    {
        // The window goes first, while the dialogs, the probe and the PATH it may still use are in
        // place. If a test has already deleted it, the QPointer is null and this does nothing.
        delete window.data();
        qputenv("PATH", oldPath);
        UserDialogs::setInstance(nullptr);
        // The probe and the error listener capture this fixture, so both are taken out before it
        // is destroyed.
        setLibmp3lameProbe({});
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        setLanguage(QStringLiteral("en_US"));
        ErrorHandler::instance().setErrorListener(nullptr);
    }
    // The window has no parent to delete it, so a test that opens several deletes each one itself;
    // TearDown deletes only the last.
    void openWizard(TWizardProcess variant, const QString& first)
    {
        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), variant));
        window->show();
        mgr()->startWith(first);
    }
    // The set-up as the recording options open it: MP3 chosen without an encoder.
    void openFromRecordingOptions()
    {
        // An ASSERT in a helper ends the helper, not the test that called it; the test then goes
        // on with whatever step is shown.
        ASSERT_EQ(testing_support::registerFakeVoiceRecorder(), S_OK);
        // WMA is the stored format before the step opens, so the tests can tell whether MP3 took
        // effect or was dropped.
        AppProps::setPreferredAudioFormat(kDefaultUse, tafWma);
        // Without libmp3lame our own library in lib/, which the settings fall back to, is no
        // encoder; the installation brings it.
        libmp3lamePresent = false;
        openWizard(wpMenu, QStringLiteral("TStepSelectOptions"));
        click("btnRecOptions");
        click("rbEncodingMp3");
        ASSERT_EQ(shownStep(), QStringLiteral("TStepEnableMp3"));
    }
    // A gdbus that writes its arguments, one a line, into gdbus.args, then runs body.
    void standInGdbus(const char* body)
    {
        // The script finds its own folder through $0, so its files land in the scratch folder
        // whatever the current directory is. It has to be made executable to be started from the
        // PATH.
        QFile script(scratch + QStringLiteral("/gdbus"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/gdbus.args\"\n");
        script.write(body);
        script.write("\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    QStringList installerArguments()
    {
        QFile file(scratch + QStringLiteral("/gdbus.args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    WizardManager* mgr() { return window->Manager(); }
    // An empty string stands for no manager or no step, so a comparison fails instead of crashing.
    // The window itself must still exist, because mgr() goes through it.
    QString shownStep() { return mgr() && mgr()->Step() ? mgr()->Step()->className() : QString(); }
    template <class T = QWidget> T* child(const char* name) { return childOf<T>(window, name); }
    void click(const char* name) { clickChild(window, name); }
    // Reads the stored path itself, so a test sees what was written and not a library chosen in
    // its place.
    QString setting()
    {
        return AppProps::getStringProperty(
            AppProps::subKey(QStringLiteral("Paths")), QStringLiteral("LameEncoder"));
    }

    QString scratch;
    QByteArray oldPath;
    // True by default; openFromRecordingOptions sets it to false, so a test that needs the library
    // sets it again after that call.
    bool libmp3lamePresent = true;
    QStringList errors;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    // Becomes null when the window is destroyed, also when the wizard closes itself, which the
    // Escape case checks.
    QPointer<TfoWizard> window;
};

} // namespace

// The expected line breaks and empty lines differ by language, so each row carries its own counts
// and they cannot be derived from the English text.
TEST_F(EnableMp3Test, TheNoticeStandsInFourLanguagesAndNothingCanBePressedBeforeTheBoxIsTicked)
{
    const struct {
        const char* language;
        const char* begins;
        int lineBreaks;
        bool emptyLine;
        const char* confirmationBegins;
    } rows[] = {
        { "en_US", "You need the free and open source MP3 encoder LAME to record MP3 files with  \nTellora. ",
            9, false, "I have acquired a license to use an MP3 encoder on this system or my \nuse of" },
        { "de_DE", "Um MP3 Dateien aufzunehmen benötigen Sie den kostenlosen", 1, false,
            "Ich besitze eine Lizenz um einen MP3 Enkoder" },
        { "fr_FR", "Pour enregistrer des fichiers MP3 vous avez besoin", 1, false, "Je possède une licence" },
        { "es_ES", "Para grabar archivos MP3 con Tellora Usted necesita", 2, true,
            "He adquirido una licencia" },
    };
    for (const auto& row : rows) {
        // Set before the window is made, so that the step is built in the row's language.
        setLanguage(QLatin1String(row.language));
        openWizard(wpGetLame, QStringLiteral("TStepEnableMp3"));
        const QString notice = child<QPlainTextEdit>("Memo1")->toPlainText();
        EXPECT_TRUE(notice.startsWith(QString::fromUtf8(row.begins))) << row.language;
        EXPECT_EQ(notice.count(QLatin1Char('\n')), row.lineBreaks) << row.language;
        EXPECT_EQ(notice.contains(QStringLiteral("\n\n")), row.emptyLine) << row.language;
        EXPECT_TRUE(child<QPlainTextEdit>("Memo2")->toPlainText().startsWith(
            QString::fromUtf8(row.confirmationBegins)))
            << row.language;
        if (QLatin1String(row.language) == QLatin1String("de_DE"))
            testing_support::saveGrab(*window, QStringLiteral("EnableMp3_german"));

        // The box is not ticked yet, so these two clicks must neither ask for a file nor start an
        // installation.
        click("btnActivate");
        click("btnDownload");
        EXPECT_TRUE(dialogs->opensAsked.empty()) << row.language;
        EXPECT_TRUE(installerArguments().isEmpty()) << row.language;
        click("checkAccept");
        EXPECT_TRUE(child("btnActivate")->isEnabled());
        EXPECT_TRUE(child("btnDownload")->isEnabled());
        // The second click takes the tick away again; the buttons have to follow the box in both
        // directions.
        click("checkAccept");
        EXPECT_FALSE(child("btnActivate")->isEnabled()) << "unticking locks them again";
        delete window.data();
    }
}

// The good path by hand: choosing a working library stores its path, makes MP3 the preferred
// format and leads back to the recording options.
TEST_F(EnableMp3Test, AnExistingLibraryChosenFromTheRecordingOptionsBringsThemBackWithMp3)
{
    openFromRecordingOptions();
    testing_support::saveGrab(*window, QStringLiteral("EnableMp3_from_recording_options"));
    click("checkAccept");
    // It had to be false for the click on MP3 to lead to this step; now it has to be true, or the
    // chosen library would be turned down for want of libmp3lame.
    libmp3lamePresent = true;
    dialogs->openAnswers.push_back({ QStringLiteral(TELLORA_LAME_LIBRARY) });
    click("btnActivate");
    ASSERT_EQ(dialogs->opensAsked.size(), 1u);
    EXPECT_EQ(dialogs->opensAsked[0].initialDir, libDirectory()->FullName());
    EXPECT_TRUE(
        dialogs->opensAsked[0].filters.startsWith(QStringLiteral("libtellora-lame (libtellora-lame*.so);;")));
    // The chosen file is checked beside the window first.
    ASSERT_TRUE(processEventsUntil([&] { return shownStep() != QStringLiteral("TStepEnableMp3"); }));
    EXPECT_EQ(setting(), QStringLiteral(TELLORA_LAME_LIBRARY));
    EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefaultUse), tafMp3);
    ASSERT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));
    EXPECT_TRUE(child<QRadioButton>("rbEncodingMp3")->isChecked());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A chosen file that cannot be the encoder is said so on the step, which stays; the setting and
// the preference stay as they were, and Cancel returns to the recording options (with WMA where
// no encoder is at hand). Whatever the file is named.
TEST_F(EnableMp3Test, AChosenFileThatIsNoEncoderIsToldAndTakesNoEffect)
{
    // A library of this machine without the encoder's entry points: the C library.
    Dl_info libc {};
    // dladdr tells which file strlen was loaded from, so the path of the C library need not be
    // known beforehand. It returns 0 on failure, and then dli_fname could not be used.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&::strlen), &libc), 0);
    const QString wav = scratch + QStringLiteral("/other.so");
    const QString wavAsOurs = scratch + QStringLiteral("/libtellora-lame.so");
    // Both files hold the same short WAV and differ in name alone, so equal messages show that the
    // content decides.
    for (const QString& file : { wav, wavAsOurs })
        testing_support::writeFileBytes(file.toStdString(),
            testing_support::pcmWav(8000, 1, testing_support::sineSamples(440, 8000, 0.1)));
    const struct {
        const char* what;
        QString file;
        bool libmp3lame;
        QStringList told;
    } rows[] = {
        { "a WAV named other.so", wav, true,
            { "cannot be used as the MP3 encoder", "other.so", "not an ELF file" } },
        { "a WAV named like our own library", wavAsOurs, true,
            { "cannot be used as the MP3 encoder", "libtellora-lame.so", "not an ELF file" } },
        { "a library without the entry points", QString::fromLocal8Bit(libc.dli_fname), true,
            { "cannot be used as the MP3 encoder", "lacks beInitStream" } },
        { "our own library without libmp3lame", QStringLiteral(TELLORA_LAME_LIBRARY), false,
            { "libmp3lame0", "Download LAME encoder" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        openFromRecordingOptions();
        // Taken after the step has opened and before a file is chosen, so the comparison below
        // covers just the effect of the choice.
        const QString settingBefore = setting();
        click("checkAccept");
        // Has to follow openFromRecordingOptions, which sets the flag to false for each row.
        libmp3lamePresent = row.libmp3lame;
        dialogs->openAnswers.push_back({ row.file });
        click("btnActivate");
        // The check does not end within the click, so the test waits for the message to appear
        // before reading it.
        ASSERT_TRUE(processEventsUntil([&] { return child("lblChoice")->isVisible(); }));
        const QString told = child<QLabel>("lblChoice")->text();
        // Only the telling parts of the message are compared: what is wrong, and the file's name
        // or the missing piece.
        for (const QString& words : row.told)
            EXPECT_TRUE(told.contains(words)) << told.toStdString();
        EXPECT_EQ(shownStep(), QStringLiteral("TStepEnableMp3"));
        EXPECT_TRUE(child("btnActivate")->isEnabled()) << "another file can be chosen";
        EXPECT_EQ(setting(), settingBefore);
        EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefaultUse), tafWma);
        if (!row.libmp3lame)
            testing_support::saveGrab(*window, QStringLiteral("EnableMp3_needs_libmp3lame"));
        else if (row.file == wav)
            testing_support::saveGrab(*window, QStringLiteral("EnableMp3_no_encoder"));
        click("btnCancel");
        ASSERT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));
        if (!row.libmp3lame)
            EXPECT_TRUE(child<QRadioButton>("rbEncodingWma")->isChecked());
        // Each row starts with a new wizard, so no message or tick is carried over.
        delete window.data();
    }
}

// The click on MP3 that led here must not stick: after Cancel the options show WMA, the format
// stored before.
TEST_F(EnableMp3Test, CancelReturnsToTheRecordingOptionsWithWma)
{
    openFromRecordingOptions();
    click("btnCancel");
    ASSERT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));
    EXPECT_TRUE(child<QRadioButton>("rbEncodingWma")->isChecked());
}

TEST_F(EnableMp3Test, TheInstallerIsAskedForTheDistributionsPackageAndItsLibraryBecomesTheSetting)
{
    standInGdbus("exit 0");
    openFromRecordingOptions();
    click("checkAccept");
    // Stands for what the installation brings: a good exit alone is not enough, as the library
    // must load too.
    libmp3lamePresent = true;
    click("btnDownload");
    // While the call is under way the progress bar is shown and the button for choosing a file is
    // hidden.
    EXPECT_TRUE(child("progress1")->isVisible());
    EXPECT_FALSE(child("btnActivate")->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return shownStep() == QStringLiteral("TStepRecordOptions"); }));
    const QStringList args = installerArguments();
    EXPECT_TRUE(args.contains(QStringLiteral("org.freedesktop.PackageKit.Modify.InstallPackageNames")))
        << args.join(' ').toStdString();
    // The package names are passed as an array of strings in gdbus notation, here with a single
    // entry.
    EXPECT_TRUE(args.contains(QStringLiteral("['libmp3lame0']")));
    EXPECT_EQ(args.value(0), QStringLiteral("call"));
    EXPECT_EQ(setting(), lameEncoderLibrary()->FullName());
    EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefaultUse), tafMp3);
    EXPECT_TRUE(child<QRadioButton>("rbEncodingMp3")->isChecked());
}

// Whatever goes wrong, the step ends the same way: one message, the download button gone, the
// manual choice back and the stored path unchanged.
TEST_F(EnableMp3Test, AFailedInstallationLeavesOnlyActivate)
{
    const struct {
        const char* what;
        const char* gdbus; // null: no installer at all
        bool libmp3lame;
    } rows[] = {
        { "the installer refuses", "exit 1", true },
        { "installed, yet libmp3lame does not load", "exit 0", false },
        { "no gdbus on the PATH", nullptr, true },
    };
    for (const auto& row : rows) {
        // The script of an earlier row would otherwise still be found in the last row, which needs
        // a PATH without any gdbus.
        QFile::remove(scratch + QStringLiteral("/gdbus"));
        if (row.gdbus)
            standInGdbus(row.gdbus);
        else
            qputenv("PATH", scratch.toLocal8Bit());
        // In the second row the installer reports success, yet the library does not load; this has
        // to count as a failure as well.
        libmp3lamePresent = row.libmp3lame;
        openWizard(wpGetLame, QStringLiteral("TStepEnableMp3"));
        click("checkAccept");
        click("btnDownload");
        ASSERT_TRUE(processEventsUntil([&] { return child("lblError")->isVisible(); })) << row.what;
        EXPECT_EQ(child<QLabel>("lblError")->text(),
            QStringLiteral("Error downloading LAME - Please download manually"));
        EXPECT_FALSE(child("btnDownload")->isVisible()) << row.what;
        EXPECT_TRUE(child("btnActivate")->isVisible()) << row.what;
        EXPECT_FALSE(child("progress1")->isVisible()) << row.what;
        EXPECT_EQ(shownStep(), QStringLiteral("TStepEnableMp3")) << row.what;
        // Still the path of the missing file that SetUp stored.
        EXPECT_EQ(setting(), scratch + QStringLiteral("/none.so")) << row.what;
        if (!row.gdbus)
            testing_support::saveGrab(*window, QStringLiteral("EnableMp3_install_failed"));
        delete window.data();
        // The last row cuts the PATH down to the scratch folder; this puts the full one back after
        // each row.
        qputenv("PATH", scratch.toLocal8Bit() + ':' + oldPath);
    }
}

// The installer's call can wait for an hour: Cancel ends the wait and leaves the step as it does
// otherwise, Escape ends it and closes the wizard; the installer's later end changes nothing.
TEST_F(EnableMp3Test, CancelWhileInstallingEndsTheWaitAndLeavesTheStep)
{
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        QFile::remove(scratch + QStringLiteral("/go"));
        QFile::remove(scratch + QStringLiteral("/ended"));
        // Looks for the go file every 0.05 seconds and makes "ended" only after finding it, so
        // that file proves the call ran to its end.
        standInGdbus("while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done; touch \"$(dirname "
                     "\"$0\")/ended\"");
        openFromRecordingOptions();
        click("checkAccept");
        click("btnDownload");
        click("btnOk");
        // The dialogs object lives through both rounds and keeps counting: 1 after the first OK, 2
        // after the second.
        EXPECT_EQ(dialogs->beeps, escape ? 2 : 1) << "OK only beeps while the installer works";
        ASSERT_TRUE(child("btnCancel")->isVisible());
        if (escape) {
            QTest::keyClick(window.data(), Qt::Key_Escape);
            // Lets the closing finish before the pointer is checked, as the window need not be
            // gone when the key press returns.
            flushEvents();
            EXPECT_FALSE(window) << "Escape closes the whole wizard";
        } else {
            click("btnCancel");
            ASSERT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));
            EXPECT_TRUE(child<QRadioButton>("rbEncodingWma")->isChecked());
        }
        // The call was ended: the installer's stand-in never sees the go it waited for.
        QFile go(scratch + QStringLiteral("/go"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.close();
        processEventsUntil([] { return false; }, 1000);
        EXPECT_FALSE(QFile::exists(scratch + QStringLiteral("/ended"))) << "the installer call still ran";
        // After Escape there is no window left, and shownStep() would reach through a null
        // pointer.
        if (!escape) {
            EXPECT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));
        }
        EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefaultUse), tafWma);
        delete window.data();
        // Drops the sound manager of this round, so the next one, which registers the fake
        // recorder again, starts with a new one.
        SoundMgr::freeInstance();
    }
}
