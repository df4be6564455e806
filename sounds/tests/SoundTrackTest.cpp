/*
 * Checks the behaviour of SoundTrack and the base SoundAttachment in memory, with paths that need
 * not exist on disk. Small helpers turn table entries into file handles, identifiers and tracks,
 * and table-driven tests then compare what a track derives from them: its header editor, equality,
 * plain transcript, duration text and whether its file is a valid sound. Other tests cover the
 * starting values, what a clone takes along, deleting without a store, and who owns an attachment.
 */
#include <gtest/gtest.h>

#include "common/FileInfo.h"
#include "sounds/EInvalidPointer.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"

#include <QObject>

using namespace tellora;

namespace {

// Names only: nothing here touches the files.
IFileInfoPtr file(const QString& path)
{
    // An empty path becomes a null handle, so the tables can write "" for a track without a file.
    return path.isEmpty() ? nullptr : FileInfo::create(path);
}

TGlob glob(qint64 lo)
{
    // Only the first part varies; glob(0) serves as "no identifier" in the equality table.
    return TGlob { lo, 0 };
}

std::shared_ptr<SoundTrack> sound(const TGlob& id, const QString& path)
{
    return SoundTrack::create(id, file(path), std::make_shared<SoundStore>(), false);
}

} // namespace

TEST(SoundTrack, NewSoundKnowsNothingYet)
{
    const auto s = sound(TGlob {}, "/tmp/x/a.wma");
    // -1 marks a duration not known yet, as distinct from 0 for a sound with nothing in it.
    EXPECT_EQ(s->getDuration(), -1.0);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_FALSE(s->hasSkin());
    EXPECT_FALSE(s->hasTranscript());
    EXPECT_FALSE(s->isHeaderLoaded());
    EXPECT_FALSE(s->isFormatInfoLoaded());
    EXPECT_EQ(s->getFormatInfo(), SoundFormatInfo {});
    EXPECT_TRUE(SoundTrack::create(TGlob {}, nullptr, nullptr, true)->isHeaderLoaded())
        << "a sound made for recording has nothing to read";

    // The peak only rises: after 0.5, the lower 0.3 leaves it at 0.5.
    s->reportLevelTransient(0.5);
    s->reportLevelTransient(0.3);
    EXPECT_EQ(s->getPeakLevelTransient(), 0.5);
    s->setFormatInfo({ 2, 1, 22050, 4 });
    EXPECT_TRUE(s->isFormatInfoLoaded());
}

TEST(SoundTrack, HeaderEditorFollowsTheExactExtension)
{
    struct Case {
        const char* path;
        const char* extension;
    };
    // ".wma" is the fallback for a missing, unknown or differently cased extension. Only the last
    // extension counts, so a.zav.mp3 gives ".mp3".
    const Case cases[] = {
        { "/m/a.mp3", ".mp3" }, { "/m/a.MP3", ".wma" }, // case counts
        { "/m/a.wav", ".wav" }, { "/m/a.WAV", ".wma" }, { "/m/a.wma", ".wma" }, { "/m/a.zav.wma", ".wma" },
        { "/m/a.zav.mp3", ".mp3" }, { "/m/noextension", ".wma" }, { "", ".wma" }, // no file at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sound(TGlob {}, c.path)->getHeaderEditor()->getZavExtension(), c.extension);
    }
    // Changing the file chooses again.
    const auto s = sound(TGlob {}, "/m/a.wma");
    s->setClassification(file("/m/a.mp3"));
    EXPECT_EQ(s->getHeaderEditor()->getZavExtension(), ".mp3");
}

TEST(SoundTrack, EqualityByIdentifierAndFile)
{
    struct Case {
        qint64 id1;
        const char* file1;
        qint64 id2;
        const char* file2;
        bool equal;
    };
    // Identifiers must match first. With both at zero the files decide, and two missing files are
    // not equal. With the same nonzero identifier the files must be equal or both missing: 7 with
    // a file differs from 7 without one.
    const Case cases[] = {
        { 0, "/x/A.wma", 0, "/x/A.wma", true },
        // Linux names differ by case, so these are two files and two sounds.
        { 0, "/x/A.wma", 0, "/X/a.WMA", false },
        { 0, "", 0, "", false }, // no identifiers and no files
        { 0, "", 0, "/x/a.wma", false },
        { 0, "/x/a.wma", 0, "", false },
        { 7, "/x/a.wma", 7, "/x/a.wma", true },
        { 7, "", 7, "", true }, // same identifier, both without a file
        { 7, "/x/a.wma", 7, "", false },
        { 7, "", 7, "/x/a.wma", false },
        { 7, "/x/a.wma", 8, "/x/a.wma", false },
        { 7, "/x/a.wma", 0, "/x/a.wma", false },
        { 0, "/x/a.wma", 7, "/x/a.wma", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id1 << c.file1 << " / " << c.id2 << c.file2);
        EXPECT_EQ(sound(glob(c.id1), c.file1)->equals(sound(glob(c.id2), c.file2)), c.equal);
    }
    EXPECT_FALSE(sound(TGlob {}, "/x/a.wma")->equals(nullptr));
}

TEST(SoundTrack, CloneCopiesWhatTheMessageIsAndReadsItsHeaderAgain)
{
    QObject host;
    // Made as for recording, so its header counts as loaded. This way the unloaded header of the
    // copy below is a real difference from the source.
    const auto s = SoundTrack::create(glob(3), file("/x/talk.wav"), std::make_shared<SoundStore>(), true);
    s->setAuthor("Ann");
    s->setTitle("Hello");
    s->setTranscript("Hi {1sec}there");
    s->setPrivate(true);
    const QUuid skin = QUuid::createUuid();
    s->setSkinId(skin);
    s->setDuration(12.5);
    // From here to the level report come values that belong to this one object and must not reach
    // the copy; the attachment after them is copied.
    s->setDescription("not copied");
    s->setOriginal(file("/tmp/work.wav"));
    s->setHost(&host);
    s->setFormatInfo({ 1, 1, 22050, 16 });
    s->reportLevelTransient(0.7);
    auto attachment = std::make_unique<SoundAttachment>();
    attachment->setPackType(sptFlashMovie);
    // The track takes ownership, leaving the local pointer null.
    s->setAttachment(std::move(attachment));

    const ISoundTrackPtr copy = s->clone();
    // Equal although the file handles differ, so equality goes by identifier and path, not by
    // handle.
    EXPECT_TRUE(s->equals(copy));
    EXPECT_NE(copy->getClassification(), s->getClassification()) << "a fresh handle";
    EXPECT_EQ(copy->getClassification()->FullName(), "/x/talk.wav");
    EXPECT_EQ(copy->getStore(), s->getStore());
    EXPECT_EQ(copy->getHeaderEditor(), s->getHeaderEditor());
    EXPECT_EQ(std::make_tuple(copy->getAuthor(), copy->getTitle(), copy->getTranscript(), copy->isPrivate(),
                  copy->getSkinId(), copy->getDuration()),
        std::make_tuple(QString("Ann"), QString("Hello"), QString("Hi {1sec}there"), true, skin, 12.5));
    EXPECT_EQ(copy->getDescription(), "");
    EXPECT_EQ(copy->getOriginal(), nullptr);
    EXPECT_EQ(copy->getHost(), nullptr);
    EXPECT_EQ(copy->getFormatInfo(), SoundFormatInfo {});
    EXPECT_EQ(copy->getPeakLevelTransient(), 0.0);
    EXPECT_FALSE(copy->getImplementation()->isHeaderLoaded());
    ASSERT_NE(copy->getAttachment(), nullptr);
    // The attachment is cloned, not shared: each track owns its own, with the same pack type.
    EXPECT_NE(copy->getAttachment(), s->getAttachment());
    EXPECT_EQ(copy->getAttachment()->getPackType(), sptFlashMovie);

    // A track without file or store can be cloned too; its copy simply has no file.
    EXPECT_EQ(SoundTrack::create(TGlob {}, nullptr, nullptr, false)->clone()->getClassification(), nullptr);
}

TEST(SoundTrack, TranscriptWithoutTimeMarks)
{
    // A mark is an opening brace, an optional number, "sec" and a closing brace, with no space
    // inside. In "{{{1sec}}" the first two braces are each broken by the next one and kept, the
    // third starts a mark that is dropped, and the last brace is plain text, leaving "{{}".
    const std::pair<const char*, const char*> cases[] = {
        { "Hello {3.5sec}world{12sec}!", "Hello world!" },
        { "{1sec}abc", "abc" },
        { "{sec}abc", "abc" },
        { "a{b", "a{b" },
        // A brace that starts no mark is kept as text, and so is everything up to the
        // character that broke it; a mark starting at that character is still a mark.
        { "{3{1sec}x", "{3x" },
        { "Hello {1sec{2sec}world", "Hello {1secworld" },
        { "a{{5sec}b", "a{b" },
        { "{1.{2sec}", "{1." },
        { "{{{1sec}}", "{{}" },
        { "{3.5 sec}x", "{3.5 sec}x" },
        { "ab{1sec}", "ab" },
        { "{1sec}{2sec}", "" },
        { "", "" },
        { "trailing {", "trailing {" },
    };
    for (const auto& [transcript, expected] : cases) {
        SCOPED_TRACE(transcript);
        const auto s = sound(TGlob {}, "/x/a.wma");
        s->setTranscript(QString::fromUtf8(transcript));
        EXPECT_EQ(s->getTranscriptTextOnly(), QString::fromUtf8(expected));
    }
}

TEST(SoundTrack, DurationAsText)
{
    // An unknown duration shows as zero, and hours appear only once there is one. 3725.2 rounds to
    // 3725, which is 1 hour, 2 minutes and 5 seconds; 3599.6 rounds up to 3600 and so gains the
    // hour field.
    const std::pair<double, const char*> cases[] = {
        { -1.0, "00:00" },
        { 0.0, "00:00" },
        { 59.4, "00:59" },
        { 59.6, "01:00" }, // rounded before it is split, never "00:60"
        { 3725.2, "01:02:05" },
        { 3599.6, "01:00:00" },
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        const auto s = sound(TGlob {}, "/x/a.wma");
        s->setDuration(seconds);
        EXPECT_EQ(s->getDurationAsString(), text);
    }
}

TEST(SoundTrack, ValidSoundFilesByExactExtension)
{
    // Case counts here as it does for the header editor, but there is no fallback: a.WAV is
    // refused. "/m/wav" fails because without a point it has no extension.
    const std::pair<const char*, bool> cases[] = {
        { "/m/a.wav", true },
        { "/m/a.wma", true },
        { "/m/a.mp3", true },
        { "/m/a.zav.wma", true },
        { "/m/a.WAV", false },
        { "/m/a.Mp3", false },
        { "/m/a.ogg", false },
        { "/m/wav", false },
    };
    for (const auto& [path, valid] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SoundTrack::isValidSoundFile(file(path)), valid);
        // createFromFile answers null for a file that is not valid, so callers must check the
        // result. A null store is accepted.
        const ISoundTrackPtr made = SoundTrack::createFromFile(file(path), nullptr);
        EXPECT_EQ(made != nullptr, valid);
        if (made) {
            EXPECT_TRUE(isEmptyGlob(made->getId()));
            EXPECT_FALSE(made->getImplementation()->isHeaderLoaded());
        }
    }
    EXPECT_FALSE(SoundTrack::isValidSoundFile(nullptr));
    EXPECT_TRUE(SoundTrack::nilOrEmpty(nullptr));
    EXPECT_TRUE(SoundTrack::nilOrEmpty(SoundTrack::create(TGlob {}, nullptr, nullptr, false)));
    // Counts as not empty because it has a file, even though its duration is unknown and isEmpty()
    // on such a new track is true. The two checks are not interchangeable.
    EXPECT_FALSE(SoundTrack::nilOrEmpty(sound(TGlob {}, "/m/a.wav")));
}

TEST(SoundTrack, DeleteWithoutAStoreRaisesAndDeletesNothing)
{
    // The null store is the point: deleting goes through the store, so without one the track can
    // only raise.
    const auto s = SoundTrack::create(TGlob {}, file("/m/a.wav"), nullptr, false);
    try {
        s->deleteSound();
        FAIL() << "no error";
    } catch (const EInvalidPointer& error) {
        EXPECT_EQ(error.message(), "No SoundStore has been defined for this SoundTrack. ");
    }
}

TEST(SoundAttachment, BaseAttachmentHoldsOnlyThePackType)
{
    // The base class answers every content query with nothing: no images, a null image for index
    // 0, a null packed file and no files for mail.
    SoundAttachment attachment;
    EXPECT_TRUE(attachment.isEmpty());
    EXPECT_EQ(attachment.getImageCount(), 0);
    EXPECT_EQ(attachment.getImage(0), nullptr);
    EXPECT_EQ(attachment.packToFile(true), nullptr);
    std::vector<IFileInfoPtr> files;
    attachment.getFilesForEmail(files);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(attachment.getPackType(), sptPictures);
    attachment.setPackType(sptFlashMovie);
    // The clone carries the changed pack type, not the default sptPictures.
    EXPECT_EQ(attachment.clone()->getPackType(), sptFlashMovie);

    // Replacing the attachment frees the one before.
    struct Watched : SoundAttachment {
        explicit Watched(bool& gone)
            : fGone(gone)
        {
        }
        // Runs through the base pointer held by the track, which relies on the virtual destructor
        // of SoundAttachment.
        ~Watched() override { fGone = true; }
        bool& fGone;
    };
    // Declared before the track so that it outlives it: the destructor of Watched writes to this
    // flag through a reference.
    bool gone = false;
    const auto s = sound(TGlob {}, "/m/a.wav");
    s->setAttachment(std::make_unique<Watched>(gone));
    // Setting null also counts as replacing, so the watched attachment must be destroyed at this
    // call and not only when the track goes.
    s->setAttachment(nullptr);
    EXPECT_TRUE(gone);
}
