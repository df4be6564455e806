/*
 * Checks how the shared FormatMgr chooses an audio format for a purpose, maps formats to and from
 * file extensions, fills in a sound's format info and converts WAV files. Each test gets the
 * manager from getInstance() and works against the fixture's fake component, whose recorded calls
 * tell whether a request reached it. Sounds and files are made in the fixture's folder, so results
 * can be read back from disk. Results and call records of the fake have to be set or cleared
 * before the calls they are meant to cover.
 */
#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"

using namespace tellora;

using FormatMgrTest = SoundLayerTest;

// "mso_word" is stored as WAV but still answers WMA, so the office purposes win over the settings.
// "MSO_WORD" answers the stored WAV: the office match depends on case, the settings lookup does
// not.
TEST_F(FormatMgrTest, DestinationFormatByPurpose)
{
    AppProps::setPreferredAudioFormat("email", tafWav);
    AppProps::setPreferredAudioFormat("foto", tafAdpcm);
    AppProps::setPreferredAudioFormat("mso_word", tafWav);
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    const std::pair<const char*, TAudioFormat> cases[] = {
        { "mso_word", tafWma }, // whatever the settings say
        { "mso_excel", tafWma }, { "default", tafMp3 }, // nothing stored
        { "email", tafWav }, { "foto", tafAdpcm },
        { "MSO_WORD", tafWav }, // not the office purpose: read from the settings
    };
    for (const auto& [context, format] : cases) {
        SCOPED_TRACE(context);
        EXPECT_EQ(formats->getDestinationFormat(context), format);
    }
    // Checked after the loop because the query has a side effect: a SoundMgr is live afterwards
    // and the component has been given a profile.
    EXPECT_NE(SoundMgr::getLiveInstance(), nullptr);
    EXPECT_FALSE(fake()->callsOf("put_Profile").empty()) << "asking made the recorder";
}

TEST_F(FormatMgrTest, ExtensionsAndFormats)
{
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    // Case is ignored and only the last extension counts, so "a.zav.mp3" is an MP3. The cut to
    // four characters includes the dot: ".wave" becomes ".wav".
    const std::pair<const char*, TAudioFormat> byFile[] = {
        { "a.wav", tafWav },
        { "a.WAV", tafWav },
        { "a.wave", tafWav }, // cut to four characters
        { "a.wma", tafWma },
        { "a.zav.mp3", tafMp3 },
        { "a.Mp3", tafMp3 },
    };
    for (const auto& [name, format] : byFile) {
        SCOPED_TRACE(name);
        EXPECT_EQ(formats->extensionToAudioFormat(FileInfo::create(dir + "/" + name)), format);
    }
    // The message quotes the extension after the cut, so ".oggvorbis" is reported as ".ogg"; a
    // name without one leaves nothing after the colon and space.
    const std::pair<const char*, const char*> refused[] = {
        { "a.ogg", "Audio format not supported: .ogg" },
        { "a.oggvorbis", "Audio format not supported: .ogg" },
        { "noext", "Audio format not supported: " },
    };
    for (const auto& [name, text] : refused) {
        SCOPED_TRACE(name);
        try {
            formats->extensionToAudioFormat(FileInfo::create(dir + "/" + name));
            // ADD_FAILURE, not FAIL, so that the remaining names are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), text);
        }
    }

    // The formats are held as int so that 7, which is none of the four formats, can stand in the
    // table; it falls back to ".mp3". PCM and ADPCM share ".wav", so the way back from an
    // extension yields tafWav and cannot tell them apart.
    const std::pair<int, const char*> extensions[] = {
        { tafWma, ".wma" },
        { tafMp3, ".mp3" },
        { tafWav, ".wav" },
        { tafAdpcm, ".wav" },
        { 7, ".mp3" },
    };
    for (const auto& [format, ext] : extensions) {
        SCOPED_TRACE(format);
        EXPECT_EQ(formats->audioFormatToExtension(static_cast<TAudioFormat>(format)), ext);
        EXPECT_EQ(formats->audioFormatToZavExtension(static_cast<TAudioFormat>(format)), ext);
    }
    EXPECT_EQ(formats->nextDestinationFileName(), nullptr);
}

TEST_F(FormatMgrTest, FormatInfoForATargetFormat)
{
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    // Only ADPCM gets an info of its own, with 2 in the first field and 4 bits in the last; WMA
    // and MP3 targets get the same PCM values as WAV.
    const std::pair<TAudioFormat, SoundFormatInfo> cases[] = {
        { tafWma, { 1, 1, 22050, 16 } },
        { tafMp3, { 1, 1, 22050, 16 } },
        { tafWav, { 1, 1, 22050, 16 } },
        { tafAdpcm, { 2, 1, 22050, 4 } },
    };
    for (const auto& [format, info] : cases) {
        SCOPED_TRACE(static_cast<int>(format));
        // A new sound without a file for each case, so that the info can only come from the call
        // under test.
        const auto sound = SoundTrack::create(TGlob {}, nullptr, nullptr, false);
        formats->initializeFormatInfo(sound, format);
        EXPECT_EQ(sound->getFormatInfo(), info);
        EXPECT_TRUE(sound->isFormatInfoLoaded());
    }
    try {
        formats->initializeFormatInfo(
            SoundTrack::create(TGlob {}, nullptr, nullptr, false), static_cast<TAudioFormat>(9));
        FAIL() << "accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), "Invalid audio format: 9 (FormatMgr.initializeAudioFormat) ");
    }
    // An unknown target format throws, whereas a conversion the component refuses returns false.
    EXPECT_THROW(formats->convertWav(
                     makeFile("a.wav", "x"), FileInfo::create(dir + "/b"), static_cast<TAudioFormat>(5)),
        Exception);
}

TEST_F(FormatMgrTest, WhatNeedsNoConversion)
{
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    const auto store = std::make_shared<SoundStore>();
    // Cleared after getInstance(), so that the empty record expected at the end speaks only for
    // the steps below.
    fake()->clearCalls();

    // A destination without an existing working WAV: nothing to convert.
    const auto noOriginal = SoundTrack::create(TGlob {}, FileInfo::create(dir + "/n.wma"), store, false);
    formats->writeDestinationFile(noOriginal, nullptr);
    noOriginal->setOriginal(FileInfo::create(dir + "/missing.wav"));
    formats->writeDestinationFile(noOriginal, nullptr);

    // A PCM sound is its own PCM file; an MP3 sound with a working WAV answers that.
    const auto pcm = SoundTrack::create(TGlob {}, makeFile("x.wav", "pcm"), store, false);
    EXPECT_EQ(formats->asPcm(pcm), pcm->getClassification());
    const auto mp3 = SoundTrack::create(TGlob {}, makeFile("y.mp3", "mp3"), store, false);
    const IFileInfoPtr original = makeFile("y-work.wav", "pcm");
    mp3->setOriginal(original);
    EXPECT_EQ(formats->asPcm(mp3), original);
    const auto missing = SoundTrack::create(TGlob {}, FileInfo::create(dir + "/gone.wma"), store, false);
    EXPECT_EQ(formats->asPcm(missing), nullptr);
    EXPECT_EQ(formats->asPcm(nullptr), nullptr);

    // A WAV copy is a plain copy; onto itself nothing happens.
    EXPECT_TRUE(formats->convertWav(pcm->getClassification(), FileInfo::create(dir + "/copy.wav"), tafWav));
    EXPECT_EQ(contentOf("copy.wav"), "pcm");
    // The same file as source and target counts as success.
    EXPECT_TRUE(formats->convertWav(pcm->getClassification(), pcm->getClassification(), tafWav));
    EXPECT_TRUE(fake()->calls().empty());
}

TEST_F(FormatMgrTest, AConversionThatTheComponentRefusesOrFailsIsNotASuccess)
{
    const IFormatMgrPtr formats = FormatMgr::getInstance();
    const IFileInfoPtr wav = makeFile("in.wav", "pcm");
    fake()->setResult("wav2wma", E_FAIL);
    EXPECT_FALSE(formats->convertWav(wav, FileInfo::create(dir + "/out.wma"), tafWma));
    // The refusal is lifted before the second conversion, which also gets a target name of its own
    // so that nothing left by the first can satisfy the check.
    fake()->setResult("wav2wma", S_OK);
    // The fake finishes on its converter thread by copying the source over the new target.
    EXPECT_TRUE(formats->convertWav(wav, FileInfo::create(dir + "/out2.wma"), tafWma));
    // Read without any wait: convertWav has to return only after the converter thread has finished
    // the target.
    EXPECT_EQ(contentOf("out2.wma"), "pcm");
}
