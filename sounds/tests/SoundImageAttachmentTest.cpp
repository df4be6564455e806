/*
 * Checks the list of pictures attached to a sound: when each is shown, how moves affect fixed
 * positions, index errors, cloning, and packing into JPEG or zip files. The timing and list cases
 * use made-up paths that are never opened, so they need no pictures on disk. The packing cases
 * draw real images in a scratch folder, let the attachment write its output into the shared
 * Tellora\Email working folder, and read the result back. An entry has two separate times: a
 * position that is set on it, and a show position that calculateShowTimings derives.
 */
#include <gtest/gtest.h>

#include "common/EInOutError.h"
#include "common/EListError.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/SystemInfo.h"
#include "common/ZipReader.h"
#include "sounds/SoundImageAttachment.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <functional>
#include <optional>

using namespace tellora;

namespace {

// Times are counted in units of 100 ns, so 90 seconds are 900,000,000.
constexpr std::int64_t kSecond = 10'000'000;
// Marks an entry without a position. It is a sentinel and not a time, so it must not be scaled or
// compared like one.
constexpr std::int64_t kNone = ImageInfo::kNoPosition;

QString scratch(const char* hint)
{
    return QString::fromStdString(testing_support::TestEnvironment::makeScratchDir(hint).string());
}

// A picture that is red on its left half and blue on its right.
IFileInfoPtr picture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, which releases the image before it
    // is saved.
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. QImage::save picks the format from the suffix of the path.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return FileInfo::create(path);
}

// An attachment of entries on made-up files, with the given positions (kNone: no position).
std::unique_ptr<SoundImageAttachment> withPositions(const std::vector<std::int64_t>& positions)
{
    auto attachment = std::make_unique<SoundImageAttachment>();
    // Entry i gets the path /photos/p<i>.jpg. The position is set on the entry that addImage
    // returns.
    for (std::size_t i = 0; i < positions.size(); ++i)
        attachment->addImage(FileInfo::create(QStringLiteral("/photos/p%1.jpg").arg(i)))
            ->setPosition(positions[i]);
    return attachment;
}

// The derived times; they mean something only after calculateShowTimings has run.
std::vector<std::int64_t> showPositions(const SoundImageAttachment& attachment)
{
    std::vector<std::int64_t> result;
    for (int i = 0; i < attachment.getImageCount(); ++i)
        result.push_back(attachment.getImageInfo(i)->ShowPos());
    return result;
}

// The times set on the entries, which calculateShowTimings must leave alone.
std::vector<std::int64_t> positionsOf(const SoundImageAttachment& attachment)
{
    std::vector<std::int64_t> result;
    for (int i = 0; i < attachment.getImageCount(); ++i)
        result.push_back(attachment.getImageInfo(i)->Position());
    return result;
}

// Turns seconds into 100 ns units and passes kNone through unchanged: { kNone, 90 } becomes {
// kNone, 900,000,000 }. Scaling the sentinel would turn it into some other number.
std::vector<std::int64_t> seconds(std::initializer_list<std::int64_t> values)
{
    std::vector<std::int64_t> result;
    for (std::int64_t v : values)
        result.push_back(v == kNone ? kNone : v * kSecond);
    return result;
}

// Hidden files are listed too, so a leftover under a dot name would be noticed. Sorting by name
// lets two listings be compared directly.
QStringList emailFolder()
{
    return QDir(SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Email"))->FullName())
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(SoundImageAttachment, ShowTimingsSpreadPicturesBetweenTheirPositions)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> positions;
        std::int64_t duration;
        std::int64_t stay;
        std::vector<std::int64_t> shown;
    };
    // Without positions the starts are evenly spaced: 300,000,000 over three pictures gives steps
    // of 100,000,000. A single picture after the last position goes to the end, 120 s, or earlier
    // by the stay, 120 - 10 = 110. In the same way a stay of 10 puts the picture before the one at
    // 90 at 80. Division truncates, so 10 over three pictures steps by 3 and gives 0, 3, 6.
    const std::vector<Case> cases {
        { "three without positions", { kNone, kNone, kNone }, 300'000'000, 0,
            { 0, 100'000'000, 200'000'000 } },
        { "around a position", seconds({ kNone, kNone, 90, kNone }), 120 * kSecond, 0,
            seconds({ 0, 30, 90, 120 }) },
        { "between two positions", seconds({ 0, kNone, 90 }), 120 * kSecond, 0, seconds({ 0, 90, 90 }) },
        { "a stay before the end", seconds({ kNone, kNone, 90, kNone }), 120 * kSecond, 10 * kSecond,
            seconds({ 0, 30, 90, 110 }) },
        { "a stay before the next picture", seconds({ 0, kNone, 90 }), 120 * kSecond, 10 * kSecond,
            seconds({ 0, 80, 90 }) },
        // A stay longer than the show allows: the order is kept, pictures run past the end.
        { "stays that do not fit", { kNone, kNone, kNone }, 3 * kSecond, 2 * kSecond, seconds({ 0, 2, 4 }) },
        { "one picture", { kNone }, 5 * kSecond, 0, { 0 } },
        { "steps are truncated", { kNone, kNone, kNone }, 10, 0, { 0, 3, 6 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto attachment = withPositions(c.positions);
        attachment->calculateShowTimings(c.duration, c.stay);
        EXPECT_EQ(showPositions(*attachment), c.shown);
        EXPECT_EQ(positionsOf(*attachment), c.positions) << "positions are not touched";
    }

    auto attachment = withPositions(seconds({ kNone, kNone, 90 }));
    attachment->calculateShowTimings(120 * kSecond, 0);
    // The last picture has no successor, so its time runs to the given duration: 120 - 90 = 30
    // seconds. The first one lasts until the second starts at 30.
    EXPECT_EQ(attachment->getShowImageDuration(2, 120 * kSecond), 30 * kSecond)
        << "the last shows until the end";
    EXPECT_EQ(attachment->getShowImageDuration(0, 120 * kSecond), 30 * kSecond);
    // Three entries, so index 3 is the first one outside the list.
    EXPECT_THROW(attachment->getShowImageDuration(3, 120 * kSecond), EListError);
}

TEST(SoundImageAttachment, MovesKeepPositionsOnlyWhereTheyStayInOrder)
{
    EXPECT_TRUE(withPositions(seconds({ kNone, 10, kNone, 30 }))->isImagePositionValid(2, 20 * kSecond));
    struct Validity {
        std::int64_t at;
        bool valid;
    };
    auto attachment = withPositions(seconds({ kNone, 10, kNone, 30 }));
    // Entry 2 lies between positions 10 and 30, and both limits are excluded: 11 and 29 pass, 10
    // and 30 do not. Entries without a position set no limit.
    for (const Validity& v : { Validity { 11, true }, Validity { 29, true }, Validity { 10, false },
             Validity { 30, false }, Validity { 5, false }, Validity { 31, false } })
        EXPECT_EQ(attachment->isImagePositionValid(2, v.at * kSecond), v.valid) << v.at;
    EXPECT_TRUE(withPositions({ kNone, kNone })->isImagePositionValid(1, 0))
        << "no neighbour with a position";

    struct Move {
        const char* name;
        std::vector<std::int64_t> before;
        int from;
        // The index the entry has after the move: moving 1 to 2 in a list of four gives the order
        // 0, 2, 1, 3.
        int to;
        std::vector<std::int64_t> after;
        std::vector<int> order; // which of the former entries stands where
    };
    // Two rules show in the results: the entry that ends up first has no position, and a moved
    // entry keeps its own only if it still fits between its neighbours. Moving 0 to 2 in { 5, 10,
    // 20 } breaks both. The entry with 10 becomes first and loses it, the one with 5 now stands
    // behind 20 and loses it too, which leaves { none, 20, none }.
    const std::vector<Move> moves {
        { "to the front: the moved one loses its position", seconds({ kNone, 10, 20 }), 2, 0,
            seconds({ kNone, kNone, 10 }), { 2, 0, 1 } },
        { "away from the front: the new first loses its position", seconds({ kNone, 10, 20 }), 0, 2,
            seconds({ kNone, 20, kNone }), { 1, 2, 0 } },
        { "behind a greater position: the moved one loses its own too", seconds({ 5, 10, 20 }), 0, 2,
            seconds({ kNone, 20, kNone }), { 1, 2, 0 } },
        { "out of order: the moved one loses its position", seconds({ kNone, 10, 20, 30 }), 3, 1,
            seconds({ kNone, kNone, 10, 20 }), { 0, 3, 1, 2 } },
        { "still in order: kept", seconds({ kNone, 10, kNone, 30 }), 1, 2, seconds({ kNone, kNone, 10, 30 }),
            { 0, 2, 1, 3 } },
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        auto a = withPositions(m.before);
        // Remembers the entries by address. A move must reorder these same objects, since callers
        // may hold pointers to them.
        std::vector<ImageInfo*> entries;
        for (int i = 0; i < a->getImageCount(); ++i)
            entries.push_back(a->getImageInfo(i));
        a->moveImage(m.from, m.to);
        EXPECT_EQ(positionsOf(*a), m.after);
        for (std::size_t i = 0; i < m.order.size(); ++i)
            EXPECT_EQ(a->getImageInfo(static_cast<int>(i)), entries[static_cast<std::size_t>(m.order[i])])
                << i;
    }
}

TEST(SoundImageAttachment, AnIndexOutsideTheListRaisesAListError)
{
    auto a = withPositions({ kNone, kNone });
    // With two entries the valid indexes are 0 and 1. Inserting is tried with 3 because 2, the end
    // of the list, is allowed there. The null pictures do not matter, as the index has to be
    // refused first.
    const std::vector<std::pair<const char*, std::function<void()>>> calls {
        { "getImage(-1)", [&] { a->getImage(-1); } },
        { "getImage(2)", [&] { a->getImage(2); } },
        { "getImageInfo(2)", [&] { a->getImageInfo(2); } },
        { "insertImage(3)", [&] { a->insertImage(3, nullptr); } },
        { "replaceImage(2)", [&] { a->replaceImage(2, nullptr); } },
        { "deleteImage(2)", [&] { a->deleteImage(2); } },
        { "moveImage(0, 2)", [&] { a->moveImage(0, 2); } },
        { "moveImage(-1, 0)", [&] { a->moveImage(-1, 0); } },
        { "isImagePositionValid(5)", [&] { a->isImagePositionValid(5, 0); } },
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            ADD_FAILURE() << name << " raised nothing";
        } catch (const EListError& e) {
            EXPECT_TRUE(e.message().startsWith("List index out of bounds")) << name;
        }
        // A refused call must leave the list as it was; the following calls also count on exactly
        // two entries.
        EXPECT_EQ(a->getImageCount(), 2) << name << " changed the list";
    }
    // The ends themselves are fine.
    a->insertImage(2, FileInfo::create("/photos/last.jpg"));
    // Inserting at the front moves the picture just added at index 2 to index 3, where it is
    // looked up below.
    a->insertImage(0, FileInfo::create("/photos/first.jpg"));
    EXPECT_EQ(a->getImage(0)->Name(), "first.jpg");
    EXPECT_EQ(a->getImage(3)->Name(), "last.jpg");
    EXPECT_EQ(a->getImageInfo(3)->Position(), kNone);
}

TEST(SoundImageAttachment, AClonedAttachmentHoldsSeparateEntries)
{
    auto a = withPositions(seconds({ kNone, 40 }));
    a->setPackType(sptFlashMovie);
    // Fills in the show positions, so that the clone has derived times to copy as well as set
    // ones.
    a->calculateShowTimings(60 * kSecond, 0);
    a->replaceImage(1, FileInfo::create("/photos/other.png"));
    EXPECT_EQ(a->getImageInfo(1)->Position(), 40 * kSecond) << "a replaced picture keeps its times";

    const std::unique_ptr<SoundAttachment> copy = a->clone();
    // clone() returns the base type; the cast proves that the copy is still an image attachment.
    // The pointer is only borrowed, copy stays the owner.
    auto* images = dynamic_cast<SoundImageAttachment*>(copy.get());
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->getPackType(), sptFlashMovie);
    ASSERT_EQ(images->getImageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Different entry objects with equal content: a shared entry would let a change in the
        // copy reach the source.
        EXPECT_NE(images->getImageInfo(i), a->getImageInfo(i));
        EXPECT_TRUE(images->getImage(i)->equals(a->getImage(i)));
        EXPECT_EQ(images->getImageInfo(i)->Position(), a->getImageInfo(i)->Position());
        EXPECT_EQ(images->getImageInfo(i)->ShowPos(), a->getImageInfo(i)->ShowPos());
    }
    // Changes the copy in two ways, a position and the number of entries, then looks at the source
    // for traces of either.
    images->getImageInfo(1)->setPosition(50 * kSecond);
    images->deleteImage(0);
    EXPECT_EQ(a->getImageCount(), 2);
    EXPECT_EQ(a->getImageInfo(1)->Position(), 40 * kSecond);

    EXPECT_FALSE(a->isEmpty());
    EXPECT_TRUE(SoundImageAttachment().isEmpty());
    SoundAttachment plain;
    EXPECT_THROW(a->assignTo(plain), Exception) << "pictures need an image attachment to go into";
}

TEST(SoundImageAttachment, PacksOnePictureAsAShrunkJpeg)
{
    const QString dir = scratch("pack1");
    SoundImageAttachment empty;
    // With no pictures there is nothing to pack, so the result is null even when a zip is asked
    // for.
    EXPECT_EQ(empty.packToFile(true), nullptr);

    struct Case {
        const char* source;
        QSize size;
        const char* packed;
        QSize shrunk;
    };
    // Pictures are fitted into 800 by 800 with their proportions kept. 1600x1000 is halved to
    // 800x500; 500x900 is scaled by 800/900, which makes the width 444.4 and, truncated, 444.
    // 300x200 already fits and is not enlarged. A .png name changes to .jpg, while a JPEG suffix
    // stays as written, capitals included.
    for (const Case& c : { Case { "beach.png", { 1600, 1000 }, "beach.jpg", { 800, 500 } },
             Case { "Sea.JPEG", { 500, 900 }, "Sea.JPEG", { 444, 800 } },
             Case { "small.png", { 300, 200 }, "small.jpg", { 300, 200 } } }) {
        SCOPED_TRACE(c.source);
        const IFileInfoPtr src = picture(dir + "/" + c.source, c.size.width(), c.size.height());
        // The bytes are taken before packing, for the comparison that shows the source was only
        // read.
        const QByteArray before = [&] {
            QFile f(src->FullName());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        SoundImageAttachment a;
        a.addImage(src);
        const IFileInfoPtr packed = a.packToFile(false);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed->Name(), c.packed);
        EXPECT_EQ(packed->Directory()->FullName(), SystemInfo::getWorkingDir("Tellora\\Email")->FullName());
        QImageReader reader(packed->FullName());
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), c.shrunk);
        QFile again(src->FullName());
        again.open(QIODevice::ReadOnly);
        EXPECT_EQ(again.readAll(), before) << "the picture itself is not touched";

        // Packing again gives a new file, not the same one.
        const IFileInfoPtr second = a.packToFile(false);
        EXPECT_FALSE(second->equals(packed));
        EXPECT_EQ(QImageReader(second->FullName()).size(), c.shrunk);
    }
}

TEST(SoundImageAttachment, PacksSeveralPicturesIntoAZipOfJpegs)
{
    const QString dir = scratch("packzip");
    // QImage::save does not create folders, so the one for the third picture must exist
    // beforehand.
    QDir().mkpath(dir + "/other");
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QSize>> pictures;
        // Needed only for a single picture; several go into a zip even when this is false.
        bool zipAlways;
        QStringList entries;
    };
    // Entry names must differ within the zip although the sources share a base name: a.png becomes
    // a.jpg, a.jpg then becomes a1.jpg, and other/a.JPG becomes a2.jpg.
    const std::vector<Case> cases {
        { "one picture, zip always", { { "beach.png", { 2000, 1000 } } }, true, { "beach.jpg" } },
        { "two pictures of one base name, and one from another folder",
            { { "a.png", { 900, 900 } }, { "a.jpg", { 100, 50 } }, { "other/a.JPG", { 50, 100 } } }, false,
            { "a.jpg", "a1.jpg", "a2.jpg" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundImageAttachment a;
        for (const auto& [name, size] : c.pictures)
            a.addImage(picture(dir + "/" + name, size.width(), size.height()));
        const IFileInfoPtr zip = a.packToFile(c.zipAlways);
        ASSERT_NE(zip, nullptr);
        EXPECT_TRUE(zip->Name().startsWith("images")) << zip->Name().toStdString();
        EXPECT_EQ(zip->Extension(), ".zip");

        // An outside program lists the archive first, so the check does not depend on ZipReader
        // alone.
        const auto listing = testing_support::runProgram({ "unzip", "-l", zip->FullName().toStdString() });
        ASSERT_EQ(listing.exitCode, 0) << listing.err;
        for (const QString& entry : c.entries)
            EXPECT_NE(listing.out.find(entry.toStdString()), std::string::npos) << listing.out;

        ZipReader reader(zip->FullName());
        // The order matters too: the loop below pairs entry i with picture i. It is fatal because
        // a missing entry would make the reads pointless.
        ASSERT_EQ(reader.entryNames(), c.entries);
        for (int i = 0; i < c.entries.size(); ++i) {
            const QImage entry = QImage::fromData(reader.read(c.entries[i], 10 << 20), "jpeg");
            ASSERT_FALSE(entry.isNull()) << c.entries[i].toStdString();
            // The expected size comes from the same helper type that belongs to the product, so
            // this mainly proves that each entry holds the right picture. The three sources differ
            // in size, which would expose a mix-up.
            EXPECT_EQ(entry.size(),
                ImageShrinker::fitInto(c.pictures[static_cast<std::size_t>(i)].second, QSize(800, 800)));
        }
    }
}

TEST(SoundImageAttachment, GivesAShrunkCopyOfEachPictureForAMail)
{
    const QString dir = scratch("mail");
    SoundImageAttachment a;
    a.addImage(picture(dir + "/one.png", 1200, 1200));
    a.addImage(picture(dir + "/two.jpeg", 100, 80));
    // Only a path, no such file is written; getFilesForEmail has to append behind it.
    std::vector<IFileInfoPtr> files { FileInfo::create(dir + "/sound.wma") };
    a.getFilesForEmail(files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0]->Name(), "sound.wma") << "what the list held stays first";
    EXPECT_EQ(files[1]->Name(), "one.jpg");
    // 1200x1200 is reduced to 800x800, while the second picture, 100x80, is already small enough.
    EXPECT_EQ(QImageReader(files[1]->FullName()).size(), QSize(800, 800));
    EXPECT_EQ(files[2]->Name(), "two.jpeg");
    EXPECT_EQ(QImageReader(files[2]->FullName()).format(), "jpeg");
}

TEST(SoundImageAttachment, APictureThatCannotBeReadLeavesNothingBehind)
{
    const QString dir = scratch("unreadable");
    // The folder is shared with the other packing cases, whose files may still be there, so it is
    // compared with its earlier content instead of being expected empty.
    const QStringList before = emailFolder();
    for (bool zipAlways : { false, true }) {
        SCOPED_TRACE(zipAlways ? "zip" : "one picture");
        SoundImageAttachment a;
        a.addImage(FileInfo::create(dir + "/gone.png"));
        // The path was never written, so reading fails. Both ways of packing must raise the same
        // error type.
        EXPECT_THROW(a.packToFile(zipAlways), EInOutError);
        EXPECT_EQ(emailFolder(), before) << "no half-made file is left";
    }
    SoundImageAttachment two;
    two.addImage(picture(dir + "/fine.png", 10, 10));
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. The
    // picture exists but cannot be decoded.
    QFile(dir + "/broken.jpg").open(QIODevice::WriteOnly);
    two.addImage(FileInfo::create(dir + "/broken.jpg"));
    // The good picture comes first, so the failure strikes when part of the work may be done.
    // Whatever was produced for it must be gone as well.
    EXPECT_THROW(two.packToFile(false), Exception);
    EXPECT_EQ(emailFolder(), before);
}
