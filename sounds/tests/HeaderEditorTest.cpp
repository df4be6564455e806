/*
 * Checks how the header editors load tags and format info into a sound and write them back to its
 * file. An editor is shared by all sounds of its format, so the sound is passed into each call and
 * takes the results. The tests first give the fake component its tags or a failure, then create a
 * sound and load or save through the sound itself or through its editor. What the component was
 * asked, which files are left in the folder and what was reported show the outcome.
 */
#include "sounds/tests/SoundLayerFixture.h"

#include "platform/com/Guid.h"
#include "sounds/HeaderEditor.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"

using namespace tellora;

using HeaderEditorTest = SoundLayerTest;

TEST_F(HeaderEditorTest, OneSharedEditorPerFormat)
{
    const std::pair<TAudioFormat, const char*> cases[]
        = { { tafWma, ".wma" }, { tafMp3, ".mp3" }, { tafWav, ".wav" }, { tafAdpcm, ".wav" } };
    for (const auto& [format, ext] : cases) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(HeaderEditor::getEditor(format)->getZavExtension(), ext);
        // Compares the pointers: asking twice has to give the same object.
        EXPECT_EQ(HeaderEditor::getEditor(format), HeaderEditor::getEditor(format));
    }
    // PCM and ADPCM have one editor between them, which is why it needs the sound to tell the two
    // apart.
    EXPECT_EQ(HeaderEditor::getEditor(tafWav), HeaderEditor::getEditor(tafAdpcm));
    EXPECT_THROW(HeaderEditor::getEditor(static_cast<TAudioFormat>(4)), Exception);

    // The WAV editor tells ADPCM from PCM by the sound's format info.
    const auto sound = SoundTrack::create(TGlob {}, FileInfo::create(dir + "/a.wav"), nullptr, false);
    const IHeaderEditorPtr wav = sound->getHeaderEditor();
    // No format info has been set yet and the file does not exist; the answer is then plain WAV.
    EXPECT_EQ(wav->getAudioFormat(sound), tafWav);
    sound->setFormatInfo({ 2, 1, 22050, 4 });
    EXPECT_EQ(wav->getAudioFormat(sound), tafAdpcm);
}

TEST_F(HeaderEditorTest, CompressedFilesAreReadOnceUnlessReloaded)
{
    const QUuid skin("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    // The last number is the duration in units of 100 nanoseconds: 70'000'000 / 10'000'000 gives
    // the 7.0 seconds expected below, and 35'000'000 gives 3.5 for the WMA. The MP3 carries its
    // skin id inside the link, the WMA as a GUID, and both must end up as the same QUuid.
    fake()->setMp3Tags(u"Ann", u"Hello", u"Hi {1sec}you",
        u"https://www.tellora.example/showskin.php?skinid={0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}",
        70'000'000);
    fake()->setWmaTags(u"Bob", u"Wma title", u"text", 35'000'000,
        platform::com::makeGuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"), true);
    struct Case {
        const char* name;
        const char* readCall;
        const char* author;
        double duration;
        bool isPrivate;
        SoundFormatInfo format;
    };
    // Loading an MP3 header sets a format info with 85 in its first field; loading a WMA header
    // leaves the info at its default.
    const Case cases[] = {
        { "a.mp3", "readMp3Tags", "Ann", 7.0, false, { 85, 1, 22050, 16 } },
        { "a.wma", "readWmaTags", "Bob", 3.5, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sound
            = SoundTrack::create(TGlob {}, makeFile(c.name, "x"), std::make_shared<SoundStore>(), false);
        ASSERT_TRUE(sound->loadHeaderInfo());
        EXPECT_EQ(sound->getAuthor(), c.author);
        EXPECT_EQ(sound->getDuration(), c.duration);
        EXPECT_EQ(sound->isPrivate(), c.isPrivate);
        EXPECT_EQ(sound->getSkinId(), skin);
        EXPECT_EQ(sound->getFormatInfo(), c.format);
        EXPECT_TRUE(sound->isHeaderLoaded());
        // The second load answers from the loaded state, so the count of read calls stays at 1;
        // only the reload flag passed to the editor raises it to 2.
        EXPECT_TRUE(sound->loadHeaderInfo());
        EXPECT_EQ(fake()->callsOf(c.readCall).size(), 1u) << "read once";
        EXPECT_TRUE(sound->getHeaderEditor()->loadHeaderInfo(sound, true));
        EXPECT_EQ(fake()->callsOf(c.readCall).size(), 2u) << "read again on reload";

        // Whatever the file holds, these formats report PCM mono 22050 Hz.
        sound->getHeaderEditor()->loadFormatInfo(sound);
        EXPECT_EQ(sound->getFormatInfo(), (SoundFormatInfo { 1, 1, 22050, 16 }));
    }
}

TEST_F(HeaderEditorTest, MissingOrUnreadableWmaLeavesTheSoundAsItWas)
{
    const auto gone = SoundTrack::create(TGlob {}, FileInfo::create(dir + "/gone.wma"), nullptr, false);
    gone->setTitle("Mine");
    // A file that does not exist counts as loaded without asking the component, and the title set
    // before stays.
    EXPECT_TRUE(gone->loadHeaderInfo());
    EXPECT_EQ(gone->getTitle(), "Mine");
    EXPECT_TRUE(fake()->callsOf("readWmaTags").empty());

    // A failed read must not look like a file with empty tags: a later save would write those.
    fake()->setResult("readWmaTags", E_FAIL);
    const auto unreadable
        = SoundTrack::create(TGlob {}, makeFile("bad.wma", "x"), std::make_shared<SoundStore>(), false);
    unreadable->setTitle("Mine");
    unreadable->setAuthor("Me");
    // Here the file exists but its read fails: the answer is false and the sound stays marked as
    // not loaded, with its own title and author kept.
    EXPECT_FALSE(unreadable->loadHeaderInfo());
    EXPECT_EQ(unreadable->getTitle(), "Mine");
    EXPECT_EQ(unreadable->getAuthor(), "Me");
    EXPECT_FALSE(unreadable->isHeaderLoaded());
    EXPECT_EQ(fake()->callsOf("readWmaTags").size(), 1u);

    // No sound at all, or a sound without a file, gives false, unlike a sound whose named file is
    // missing.
    EXPECT_FALSE(HeaderEditor::getEditor(tafWma)->loadHeaderInfo(nullptr, false));
    EXPECT_FALSE(HeaderEditor::getEditor(tafMp3)->loadHeaderInfo(
        SoundTrack::create(TGlob {}, nullptr, nullptr, false), false));
}

TEST_F(HeaderEditorTest, WritingIntoACopyMovesTheSound)
{
    const auto sound = SoundTrack::create(TGlob {}, makeFile("old.mp3", "sound"), nullptr, false);
    sound->setTitle("T");
    // The target differs from the sound's file, so the file is copied, the tags go into the copy,
    // the sound is pointed at it and the old file is removed.
    sound->getHeaderEditor()->writeHeaderInfo(sound, FileInfo::create(dir + "/new.mp3"));
    EXPECT_EQ(sound->getClassification()->Name(), "new.mp3");
    EXPECT_EQ(filesInDir(), QStringList { "new.mp3" });
    EXPECT_EQ(contentOf("new.mp3"), "sound");
    // The first argument is the path written to: it has to be the copy, not the old file.
    EXPECT_EQ(fake()->callsOf("writeMp3Tags").at(0).args.at(0), (dir + "/new.mp3").toStdString());
    EXPECT_TRUE(reports.empty());

    // A copy that cannot be made is reported and changes nothing.
    sound->getHeaderEditor()->writeHeaderInfo(sound, FileInfo::create(dir + "/no/such/folder/x.mp3"));
    // ASSERT, because the next line reads the first report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.startsWith("Error saving header"));
    EXPECT_EQ(sound->getClassification()->Name(), "new.mp3");
    EXPECT_EQ(filesInDir(), QStringList { "new.mp3" });
}
