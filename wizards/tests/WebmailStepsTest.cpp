// The webmail steps offscreen: the shrink step before them, the list of files whose paths go to
// the clipboard, and the Zip archive that unzip reads back.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "photos/tests/PhotoFixtures.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackList.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/Screenshots.h"
#include "wizards/TStepWebmail.h"
#include "wizards/TfoWizard.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tellora;
using namespace photo_fixtures;

namespace {

// Drives a real wizard window through its steps and checks what the webmail step shows and puts on
// the clipboard. A test builds a sound with sound(), hands it to open(), which runs the wizard
// until the webmail step is current, and then reads or clicks widgets found by object name. The
// helpers for rows, clicks and files all go through window, so open() has to come first. Errors
// passed to the ErrorHandler during a test collect in reports, which the tests use to tell a quiet
// run from a failed one.
class WebmailStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare captions such as "Done" and "Copied: 1 of 3" word for word, so the
        // language is fixed before a window exists.
        setLanguage(QStringLiteral("en_US"));
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { reports << msg; });
        dir = scratch("webmail");
    }
    void TearDown() override
    {
        // The window goes first, while the listener and the dialogs are still in place. The
        // listener captures this fixture, so it must be replaced before the fixture is gone. If
        // the wizard has already been destroyed, data() is null and the delete does nothing.
        delete window.data();
        flushEvents();
        ErrorHandler::instance().setErrorListener({});
        UserDialogs::setInstance(nullptr);
    }

    // A sound on a stand-in recording with these photos (paths below the scratch folder).
    ISoundTrackPtr sound(const QString& name, const QStringList& photos)
    {
        auto s = SoundTrack::create(TGlob(), comment(dir + QLatin1Char('/') + name), nullptr, true);
        s->setDuration(2.0);
        if (!photos.isEmpty()) {
            auto attachment = std::make_unique<SoundImageAttachment>();
            // The file name chooses the content: a path ending in "bad.jpg" gets plain text that
            // cannot be decoded as an image, any other path a 2000 by 1500 picture.
            for (const QString& p : photos)
                attachment->addImage(p.endsWith(QLatin1String("bad.jpg"))
                        ? comment(dir + QLatin1Char('/') + p, "not a picture")
                        : photo(dir + QLatin1Char('/') + p, 2000, 1500));
            s->setAttachment(std::move(attachment));
        }
        return s;
    }
    // The wizard at firstStep with the sound, until the webmail step shows.
    void open(const ISoundTrackPtr& s, const QString& firstStep)
    {
        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpDontCare));
        SoundTrackList list;
        list.Add(s);
        window->Manager()->setSounds(&list);
        window->show();
        window->Manager()->startWith(firstStep);
        // Grabbed before the wait below, because the wizard leaves the shrink step by itself, with
        // no click, once events are processed.
        if (firstStep == QLatin1String("TStepShrinkFiles"))
            testing_support::saveGrab(*window, QStringLiteral("Webmail_shrinking"));
        // The lambda tests window first because the QPointer turns null if the wizard is destroyed
        // while events run.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return window && window->Manager()->Step()->className() == QLatin1String("TStepWebmail"); },
            60000));
        QCoreApplication::processEvents();
    }
    template <class T = QWidget> T* child(const char* name)
    {
        // Type and object name must both match, so a widget of that name but of another class
        // counts as missing.
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QListWidget* list() { return child<QListWidget>("lbFiles"); }
    QStringList rows()
    {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i)
            names << list()->item(i)->text();
        return names;
    }
    void clickRow(int row)
    {
        QListWidget* l = list();
        // An item view takes mouse clicks on its viewport, and visualItemRect() is in viewport
        // coordinates, so the click is sent there and not to the list itself.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QString clipboard() { return QGuiApplication::clipboard()->text(); }
    QString copied() { return child<QLabel>("lblCopied")->text(); }
    const std::vector<IFileInfoPtr>& files()
    {
        // The cast holds only while the webmail step is the current one, which open() waits for.
        // Call this again after an action instead of keeping the result: zipping takes the list
        // from three files to one.
        return static_cast<TStepWebmail*>(window->Manager()->Step())->files();
    }

    QString dir;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QStringList reports;
    // Has no parent widget, so TearDown deletes it; the QPointer notices if it goes earlier.
    QPointer<TfoWizard> window;
};

} // namespace

TEST_F(WebmailStepsTest, ASoundWithoutPhotosIsOneRowAndDone)
{
    const ISoundTrackPtr s = sound(QStringLiteral("note.wma"), {});
    open(s, QStringLiteral("TStepWebmail"));
    testing_support::saveGrab(*window, QStringLiteral("Webmail_one_file"));
    EXPECT_EQ(rows(), QStringList({ QStringLiteral("note.wma") }));
    // Nothing has been clicked yet: the step copies the first path by itself, so the count starts
    // at 1 and a single file is already done.
    EXPECT_EQ(clipboard(), s->getClassification()->FullName());
    EXPECT_EQ(copied(), QStringLiteral("Copied: 1 of 1"));
    EXPECT_EQ(child<QPushButton>("btnCancel")->text(), QStringLiteral("Done"));
    EXPECT_FALSE(child<QPushButton>("btnZip")->isVisible());
}

// Two photos of one name from two folders: each gets its own shrunk copy, the sound outside the
// wizard keeps its photos; rows drop one by one as paths are copied, Show all brings them back,
// and the archive holds all three.
TEST_F(WebmailStepsTest, ShrunkPhotosAreListedCopiedAndZipped)
{
    const ISoundTrackPtr s
        = sound(QStringLiteral("trip.wma"), { QStringLiteral("a/p.jpg"), QStringLiteral("b/p.jpg") });
    open(s, QStringLiteral("TStepShrinkFiles"));
    testing_support::saveGrab(*window, QStringLiteral("Webmail_three_files"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    ASSERT_EQ(files().size(), 3u);
    const QStringList names = rows();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], QStringLiteral("trip.wma"));
    EXPECT_EQ(names[1], QStringLiteral("p.jpg"));
    EXPECT_NE(names[2], names[1]) << "a clashing name gets a unique one";
    EXPECT_TRUE(names[2].startsWith(QStringLiteral("p.")) && names[2].endsWith(QStringLiteral(".jpg")));
    // Index 0 is the sound, so only the two photos are looked at.
    for (std::size_t i : { 1u, 2u }) {
        EXPECT_TRUE(QFileInfo(files()[i]->FullName()).dir().dirName().startsWith(QStringLiteral("shrink_")));
        // 2000 by 1500 scaled by 0.4 gives 800 by 600, so the proportions are kept.
        EXPECT_EQ(QImageReader(files()[i]->FullName()).size(), QSize(800, 600));
    }
    EXPECT_EQ(s->getAttachment()->getImage(0)->FullName(), dir + QStringLiteral("/a/p.jpg"))
        << "the sound outside the wizard keeps its photos";
    EXPECT_TRUE(child<QPushButton>("btnZip")->isVisible());
    EXPECT_EQ(copied(), QStringLiteral("Copied: 1 of 3"));

    // The sound is copied but still listed, so row 1 is the first photo. Copying it drops the
    // sound's row, which makes row 1 the second photo for the next click. The row copied last
    // stays in the list.
    clickRow(1);
    EXPECT_EQ(clipboard(), files()[1]->FullName());
    EXPECT_EQ(rows(), QStringList({ names[1], names[2] }));
    EXPECT_EQ(copied(), QStringLiteral("Copied: 2 of 3"));
    EXPECT_TRUE(child<QPushButton>("btnShowAll")->isVisible());
    clickRow(1);
    EXPECT_EQ(rows(), QStringList({ names[2] }));
    EXPECT_EQ(child<QPushButton>("btnCancel")->text(), QStringLiteral("Done"));

    click("btnShowAll");
    EXPECT_EQ(rows(), names);
    // Showing all rows also starts the copying over, with the first path back on the clipboard.
    EXPECT_EQ(clipboard(), files()[0]->FullName());

    click("btnZip");
    ASSERT_EQ(files().size(), 1u);
    const QString zip = files()[0]->FullName();
    EXPECT_EQ(rows(), QStringList({ QStringLiteral("archive.zip") }));
    EXPECT_EQ(clipboard(), zip);
    EXPECT_EQ(child<QPushButton>("btnCancel")->text(), QStringLiteral("Done"));
    // With -Z1 unzip prints bare entry names, one to a line, which the split below relies on.
    const auto listed = testing_support::runProgram({ "unzip", "-Z1", zip.toStdString() });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    QStringList entries = QString::fromStdString(listed.out).split('\n', Qt::SkipEmptyParts);
    // Both lists are sorted, so the order of entries in the archive does not matter, but both
    // photos must be there under their different names.
    entries.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(entries, expected);
}

TEST_F(WebmailStepsTest, AnArchiveThatCannotBeWrittenIsReportedAndTheListStays)
{
    open(sound(QStringLiteral("keep.wma"), { QStringLiteral("k1.jpg") }), QStringLiteral("TStepShrinkFiles"));
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 2);
    {
        // Locked only after open() has returned, so the shrinking is over and just the archive is
        // affected. The block ends the lock right after the click.
        const testing_support::ReadOnlyFolder locked(
            SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Email"))->FullName().toStdString());
        click("btnZip");
    }
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("The Zip archive could not be made.")))
        << reports[0].toStdString();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(files().size(), 2u);
    EXPECT_TRUE(child<QPushButton>("btnZip")->isVisible());
}

// The worker stops at a photo it cannot shrink: that photo and the ones after it go as they are.
TEST_F(WebmailStepsTest, APhotoThatCouldNotBeShrunkIsListedAsItsOwnFile)
{
    open(sound(QStringLiteral("mixed.wma"),
             { QStringLiteral("good.jpg"), QStringLiteral("bad.jpg"), QStringLiteral("late.jpg") }),
        QStringLiteral("TStepShrinkFiles"));
    // open() has already returned here, so the error did not keep the wizard from reaching the
    // webmail step.
    ASSERT_EQ(reports.size(), 1) << "the worker's error is reported";
    ASSERT_EQ(files().size(), 4u);
    EXPECT_TRUE(QFileInfo(files()[1]->FullName()).dir().dirName().startsWith(QStringLiteral("shrink_")));
    EXPECT_EQ(files()[2]->FullName(), dir + QStringLiteral("/bad.jpg"));
    // late.jpg is a proper picture that could have been shrunk; its own path shows that the worker
    // stopped at bad.jpg and did not skip it.
    EXPECT_EQ(files()[3]->FullName(), dir + QStringLiteral("/late.jpg"));
    for (const IFileInfoPtr& file : files())
        EXPECT_TRUE(file->Exists()) << file->FullName().toStdString();
}
