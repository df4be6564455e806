/*
 * Opens the sound window as the "base-exe" module and checks which playlist and sound it starts
 * with, and the hints on its controls. Each test picks the module before it calls open(), which
 * takes a playlist or null and the arguments. Files an argument should find are on disk by then.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

// The window in the main program's settings, which take the command line's sound file.

TEST_F(SoundDialogWindowTest, InTheMainProgramAWmaArgumentOpensItsFolderWithTheFileSelected)
{
    useModule("base-exe");
    const QString other = dir + "/other";
    QDir().mkpath(other);
    // A second sound in the folder: with the WMA alone, a window that merely selected any first
    // entry would pass too.
    writeWav(other + "/first.wav", 1.0);
    const QString wma = other + "/second.wma";
    const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i",
        "sine=frequency=440:duration=1", "-ar", "22050", "-c:a", "wmav2", "-b:a", "32k", wma.toStdString() });
    // Stops here with ffmpeg's own error text, as without the WMA the later checks would mislead.
    ASSERT_EQ(made.exitCode, 0) << made.err;

    TFoSoundDialog2& w = open(nullptr, { wma });
    saveGrab(w, "SoundDialogWindowTest-wma-argument");

    EXPECT_EQ(folderOf(w.getPlayList()), QDir(other).canonicalPath());
    ASSERT_TRUE(w.getSound());
    EXPECT_EQ(w.getSound()->getClassification()->Name(), "second.wma");
    EXPECT_EQ(w.windowTitle(), "Tellora");
}

TEST_F(SoundDialogWindowTest, AGivenPlaylistIsKeptAndAMissingArgumentFallsBackToTheVoiceFolder)
{
    useModule("base-exe");
    // A file that does not exist gives no initial playlist: the voice folder.
    TFoSoundDialog2& w = open(nullptr, { dir + "/gone.wma" });
    EXPECT_EQ(folderOf(w.getPlayList()), QDir(voice).canonicalPath());
    window.reset();

    // A playlist handed in is the window's, whatever the arguments say.
    const QString other = dir + "/given";
    QDir().mkpath(other);
    writeWav(other + "/c.wav", 1.0);
    auto given = std::make_shared<DirectoryPlayList>(DirectoryInfo::create(other));
    // The argument names a sound in another folder, so the check fails if arguments win over the
    // given playlist; it compares the pointer, not just the folder.
    TFoSoundDialog2& second = open(given, { voice + "/a.wav" });
    EXPECT_EQ(second.getPlayList(), given);
}

TEST_F(SoundDialogWindowTest, OutsideTheOfficeProgramsTheControlsCarryTheirHints)
{
    useModule("base-exe");
    TFoSoundDialog2& w = open();
    const struct {
        const char* control;
        const char* hint;
    } cases[] = {
        { "btnPlay", "Play ALT+P" },
        { "btnRecord", "Record a comment ALT+R" },
        { "btnStop", "Stop ALT+S" },
        { "btnClose", "Close ALT+F4" },
        { "sliderVolume", "Volume" },
        { "imgTrayButton", "Open tray" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* control = w.findChild<QWidget*>(QLatin1String(c.control));
        // A missing control ends the whole test, since the next line dereferences it.
        ASSERT_TRUE(control);
        EXPECT_EQ(control->toolTip(), QLatin1String(c.hint));
    }
}
