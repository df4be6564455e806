/*
 * Checks the small helpers that turn texts into GUIDs, dates and colours, read program versions,
 * and sort and rename sound files by extension. Most cases are tables walked in a loop, with the
 * input added to the failure message so that the broken row can be found. The paths under /m are
 * not created here, since kinds and compressed names come from the path text alone. The version
 * test needs real files and a program directory, which it sets and takes back.
 */
#include <gtest/gtest.h>

#include "common/DirectoryInfo.h"
#include "common/EConvertError.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/SoundFiles.h"
#include "common/SystemUtils.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>

using namespace tellora;
using testing_support::TestEnvironment;

TEST(SystemUtils, GuidTexts)
{
    const QUuid expected("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    // Hyphens, braces and letter case are all optional on the way in, while the compact text has
    // one form: 32 upper-case digits.
    for (const char* text : { "0a1b2c3d4e5f60718293a4b5c6d7e8f9", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
             "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}" })
        EXPECT_EQ(guidFromText(text), expected) << text;
    EXPECT_EQ(guidToCompactText(expected), "0A1B2C3D4E5F60718293A4B5C6D7E8F9");
    EXPECT_TRUE(isNullGuid(QUuid()));
    EXPECT_FALSE(isNullGuid(expected));

    // In turn: 31 digits, a last digit that is not hexadecimal, a plus sign where a hyphen
    // belongs, and no text at all.
    for (const char* bad : { "0a1b2c3d4e5f60718293a4b5c6d7e8f", "0a1b2c3d4e5f60718293a4b5c6d7e8fg",
             "0a1b2c3d+4e5f-6071-8293-a4b5c6d7e8f9", "" }) {
        try {
            guidFromText(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& ex) {
            EXPECT_EQ(ex.message(), QString("Guid conversion failed for: ") + bad);
        }
    }
}

TEST(SystemUtils, ParseDateYmd)
{
    EXPECT_EQ(parseDateYmd("2024-03-09"), QDate(2024, 3, 9));
    EXPECT_EQ(parseDateYmd("2024-3-9"), QDate(2024, 3, 9));
    // In turn: a day the calendar lacks, the wrong order, the wrong separator, no text, a trailing
    // space, and a year of two digits. Only month and day may be shortened.
    for (const char* bad : { "2023-02-30", "09.03.2024", "2024/03/09", "", "2024-03-09 ", "24-03-09" })
        EXPECT_THROW(parseDateYmd(bad), EConvertError) << bad;
}

TEST(SystemUtils, HexTextToColorAndBrightness)
{
    // The text is in red, green, blue order and TColor holds blue in the highest of its three
    // bytes: "000abc" is red 00, green 0a, blue bc and becomes 0xbc0a00. "#0x1234" and "# 12345"
    // have six characters after the hash, but a number parser that accepts a prefix or skips
    // blanks would wrongly take them, so they must give 0.
    const std::pair<const char*, TColor> cases[] = {
        { "#FF0000", 0x0000ff }, // red sits in the lowest byte
        { "00ff00", 0x00ff00 },
        { "#0000FF", 0xff0000 },
        { "abc", 0xbc0a00 }, // as "000abc"
        { "000abc", 0xbc0a00 },
        { "FF0000AA", 0x0000ff }, // the first six digits
        { "xyz", 0 },
        { "#0x1234", 0 },
        { "# 12345", 0 },
        { "", 0 },
        { "#", 0 },
    };
    for (const auto& [text, color] : cases)
        EXPECT_EQ(hexTextToColor(text), color) << text;

    EXPECT_EQ(colorBrightness(0xffffff), 255);
    // Green weighs most and blue least. The three single results add up to 150 + 76 + 28 = 254,
    // yet white gives 255, so the channels have to be added before the result becomes a whole
    // number.
    EXPECT_EQ(colorBrightness(0x00ff00), 150);
    EXPECT_EQ(colorBrightness(0x0000ff), 76);
    EXPECT_EQ(colorBrightness(0xff0000), 28);
    EXPECT_EQ(colorBrightness(0), 0);
}

TEST(SystemUtils, FileVersionOfOurOwnFiles)
{
    const QString root = QString::fromStdString(TestEnvironment::makeScratchDir("install").string());
    // The version is given only for programs of the installation, so the scratch folder has to be
    // made the program directory first.
    setProgramDirectory(DirectoryInfo::create(root));
    QDir().mkpath(root + "/bin");
    // The temporary QFile closes at the end of the statement and leaves an empty file, so the
    // version cannot come from its content.
    QFile(root + "/bin/Tellora").open(QIODevice::WriteOnly);
    QFile(root + "/notes.txt").open(QIODevice::WriteOnly);

    EXPECT_EQ(fileVersionText(root + "/bin/Tellora", false), TELLORA_TEST_VERSION);
    // The macro has to be a string literal, since the two texts are joined by the compiler.
    EXPECT_EQ(fileVersionText(root + "/bin/Tellora", true), TELLORA_TEST_VERSION " (Build: 0)");
    EXPECT_EQ(fileVersionText(root + "/bin/Missing", false), "");
    EXPECT_EQ(fileVersionText(root + "/notes.txt", false), "") << "not one of our programs";
    EXPECT_EQ(fileVersionText("/bin/sh", true), "");
    // The setting is global and would otherwise reach the tests that run after this one.
    setProgramDirectory(nullptr);
}

TEST(SoundFiles, KindsByExtension)
{
    // Only the last extension counts, in any letter case: "a.zav.wma" is WMA, while "a.wav.txt" is
    // no sound at all.
    const struct {
        const char* name;
        bool sound, mp3, wma, wav, image;
    } cases[] = {
        { "/m/a.MP3", true, true, false, false, false },
        { "/m/a.zav.wma", true, false, true, false, false },
        { "/m/a.Wav", true, false, false, true, false },
        { "/m/a.wav.txt", false, false, false, false, false },
        { "/m/p.JPEG", false, false, false, false, true },
        { "/m/p.png", false, false, false, false, true },
        { "/m/noext", false, false, false, false, false },
    };
    for (const auto& c : cases) {
        const IFileInfoPtr f = FileInfo::create(c.name);
        EXPECT_EQ(isSoundFile(f), c.sound) << c.name;
        EXPECT_EQ(isMp3(f), c.mp3) << c.name;
        EXPECT_EQ(isWma(f), c.wma) << c.name;
        EXPECT_EQ(isWav(f), c.wav) << c.name;
        EXPECT_EQ(isImageFile(f), c.image) << c.name;
    }
    // A null handle is answered with false and does not raise.
    EXPECT_FALSE(isSoundFile(nullptr));
    EXPECT_FALSE(isImageFile(nullptr));
    EXPECT_FALSE(isSoundExtension(""));
}

TEST(SoundFiles, CompressedNames)
{
    const IFileInfoPtr wma = FileInfo::create("/m/a.WMA");
    EXPECT_EQ(compressedFileFor(wma, false), wma) << "already WMA: the same handle";
    // The flag chooses MP3 when true and WMA when false. Only the last extension is replaced, so
    // "a.b.wav" becomes "a.b.mp3".
    EXPECT_EQ(compressedFileFor(FileInfo::create("/m/a.b.wav"), true)->FullName(), "/m/a.b.mp3");
    EXPECT_EQ(compressedFileFor(FileInfo::create("/m/talk.zav.wav"), false)->FullName(), "/m/talk.zav.wma");
    EXPECT_EQ(compressedFileFor(wma, true)->FullName(), "/m/a.mp3");
    const IFileInfoPtr mp3 = FileInfo::create("/m/a.mp3");
    // An MP3 comes back as the same handle even though false asks for WMA.
    EXPECT_EQ(compressedFileUnlessMp3(mp3, false), mp3);
    EXPECT_EQ(compressedFileUnlessMp3(FileInfo::create("/m/a.wav"), false)->FullName(), "/m/a.wma");
}

TEST(SoundFiles, WorkingWavCopiesNeverShareAName)
{
    const IFileInfoPtr sound = FileInfo::create("/m/talk.zav.wma");
    // The test writes nothing between the two calls, so the first call has to claim its name by
    // itself for the second to avoid it.
    const IFileInfoPtr first = tempWavFileFor(sound);
    const IFileInfoPtr second = tempWavFileFor(sound);
    EXPECT_EQ(first->Name(), "talk.zav.wav");
    EXPECT_TRUE(second->Name().startsWith("talk.zav.")) << second->Name().toStdString();
    EXPECT_TRUE(second->Name().endsWith(".wav"));
    EXPECT_NE(first->FullName(), second->FullName());
    EXPECT_EQ(first->Directory()->Name(), "Wav");
}
