// The module in the mail program, over a real mailbox and the fake recorder component: when the
// control window opens over an inspector or the explorer, a take on a received mail that records
// into its reply, and the close events.
#include "addin/tests/AddInModuleFixture.h"

#include "addin/ControlWindow.h"
#include "addin/EmailWrapper.h"
#include "addin/ExplorerWrapper.h"
#include "addin/InspectorWrapper.h"
#include "addin/MailRefusal.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/IDirectoryInfo.h"
#include "common/LosslessJpegRotation.h"
#include "platform/office/eml/tests/MailParts.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/om/MailSession.h"
#include "shell/FotoImageView.h"
#include "shell/FotoThumbStrip.h"
#include "shell/ScreenGrabber.h"
#include "shell/TfoAudioSnip.h"
#include "shell/TfoMainSquare.h"
#include "shell/TfrFoto.h"
#include "shell/TfrTopMenu.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest/QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using testing_support::processEventsUntil;
namespace fs = std::filesystem;

// Turns run on a thread of their own: lets the turns asked for end and their results reach the
// window.
void turnsDone()
{
    lossless_jpeg::waitForTurns();
    ASSERT_TRUE(testing_support::processPostedEvents());
}

class OutlookModuleTest : public AddInModuleTest {
protected:
    void SetUp() override
    {
        AddInModuleTest::SetUp();
        root = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("mail").string());
        application
            = platform::com::makeComObject<platform::office::WordApplication>(plan, ohtOutlook, "16.0");
        application->openMailbox(root, olEditorHTML);
        write("Inbox/voice.eml", { { "message1.zav.wma", "recorded" } }, false);
        write("Inbox/plain.eml", {}, false);
        module = platform::com::makeComObject<TTellora_MSO>();
        ASSERT_EQ(module->OnConnection(application->identity(), ext_cm_Startup), S_OK);
        connected = true;
        UserDialogs::setInstance(dialogs);
        SoundMgr::getInstance().getRecordingOptions()->setInstantRecording(true);
    }
    void TearDown() override
    {
        ControlWindow::closeInstance();
        InspectorWrapper::setRecordOnOpen(false);
        AddInModuleTest::TearDown();
    }
    void write(
        const QString& name, const std::vector<std::pair<QByteArray, QByteArray>>& attachments, bool unsent)
    {
        QFile file(root + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(office_testing::receivedMail(attachments, unsent));
    }
    platform::office::MailSession& session() { return *application->mail(); }
    std::shared_ptr<IOutlookPlayList> windowPlaylist()
    {
        TfoMainSquare* window = ControlWindow::getLiveInstance();
        return window ? std::dynamic_pointer_cast<IOutlookPlayList>(window->getPlayList()) : nullptr;
    }

    QString root;
    std::shared_ptr<platform::office::FailurePlan> plan = std::make_shared<platform::office::FailurePlan>();
};

TEST_F(OutlookModuleTest, aMailWithARecordingOpensTheControlWindowShortlyAfterItsInspector)
{
    session().open(root + QStringLiteral("/Inbox/plain.eml"));
    EXPECT_FALSE(module->outlookInspectorTimerActive());

    session().open(root + QStringLiteral("/Inbox/voice.eml"));
    EXPECT_TRUE(module->outlookInspectorTimerActive());
    EXPECT_FALSE(ControlWindow::exists()); // not at once: the inspector is not complete yet
    ASSERT_TRUE(processEventsUntil([] { return ControlWindow::exists(); }, 5000));
    const auto playlist = windowPlaylist();
    ASSERT_TRUE(playlist);
    EXPECT_FALSE(playlist->isExplorer());
    EXPECT_TRUE(playlist->sameBase(session().activeInspector()));
    EXPECT_EQ(playlist->Count(), 1);

    session().close(session().activeInspector());
    EXPECT_FALSE(ControlWindow::exists());
}

// A mail received or one the user sent does not change: a take on it opens a reply to everybody
// (through the record-on-open flag) and records there; saved, the reply lands in Drafts with the
// take, the notice and the subject mark.
TEST_F(OutlookModuleTest, aTakeOnAReceivedOrSentMailRecordsIntoItsReplyToEverybody)
{
    write("Sent/voice.eml", { { "message1.zav.wma", "recorded" } }, false);
    for (const char* mailFile : { "Inbox/voice.eml", "Sent/voice.eml" }) {
        SCOPED_TRACE(mailFile);
        const QStringList draftsBefore = QDir(root + QStringLiteral("/Drafts")).entryList(QDir::Files);
        session().open(root + QLatin1Char('/') + QLatin1String(mailFile));
        ASSERT_TRUE(processEventsUntil([] { return ControlWindow::exists(); }, 5000));
        IMailInspector* received = session().activeInspector();
        windowPlaylist()->doRecord(false);
        EXPECT_TRUE(InspectorWrapper::recordOnOpen());
        ASSERT_NE(session().activeInspector(), received);

        // The reply's inspector opened: 250 ms later the window shows the reply and records there.
        ASSERT_TRUE(processEventsUntil(
            [&] { return windowPlaylist() && windowPlaylist()->sameBase(session().activeInspector()); },
            5000));
        EXPECT_FALSE(InspectorWrapper::recordOnOpen());
        const auto reply = windowPlaylist();
        ASSERT_EQ(reply->Count(), 1);
        // The take is named like the add-in's other recordings: "message" and the plain extension.
        const QString taken = reply->getItem(0)->getClassification()->Name();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^message(\\.\\d+)?\\.wma$")).match(taken).hasMatch())
            << taken.toStdString();
        EXPECT_TRUE(SoundMgr::getInstance().Sound() == reply->getItem(0));
        EXPECT_TRUE(processEventsUntil(
            [] { return SoundMgr::getInstance().State() == SoundMgrRecording::instance(); }, 5000));
        ControlWindow::closeInstance(); // stops the take
        EXPECT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }, 5000));
        ComPtr<IMailAttachments> attachments;
        ASSERT_EQ(reply->getActiveMailItem()->get_Attachments(attachments.put()), S_OK);
        EXPECT_TRUE(EmailWrapper::attachmentExists(attachments.get(), taken));

        const platform::office::MailSession::Inspector* shown = session().find(session().activeInspector());
        ASSERT_TRUE(shown);
        session().save(*shown->mail);
        QStringList drafts = QDir(root + QStringLiteral("/Drafts")).entryList(QDir::Files);
        for (const QString& before : draftsBefore)
            drafts.removeOne(before);
        ASSERT_EQ(drafts.size(), 1);
        platform::office::MailMessage saved(root + QStringLiteral("/Drafts/") + drafts.front());
        EXPECT_EQ(saved.subject(), QStringLiteral("RE: Holiday pläne (Audio message)"));
        EXPECT_TRUE(saved.htmlBody().contains(QLatin1String("This is a TELLORA audio message.")));
        ASSERT_EQ(saved.attachments().size(), 1u);
        EXPECT_EQ(saved.attachments().front().fileName, taken);
        session().close(session().activeInspector());
        session().close(session().activeInspector());
    }
}

TEST_F(OutlookModuleTest, theExplorerButtonShowsTheSelectedMailAndFollowsTheSelection)
{
    session().selectMail(root + QStringLiteral("/Inbox/voice.eml"));
    ComPtr<ICommandBarButton> button;
    ComPtr<ICommandBars> bars;
    ASSERT_EQ(application->get_CommandBars(bars.put()), S_OK);
    ASSERT_EQ(
        bars->FindControl(platform::com::ComBstr(std::string_view(kBarExplorerTag)).get(), button.put()),
        S_OK);
    ASSERT_EQ(button->Execute(), S_OK);
    auto playlist = windowPlaylist();
    ASSERT_TRUE(playlist);
    EXPECT_TRUE(playlist->isExplorer());
    EXPECT_EQ(playlist->Count(), 1);
    EXPECT_TRUE(ExplorerWrapper::hasAudioMessage(application.get(), session().explorer()));

    session().selectMail(root + QStringLiteral("/Inbox/plain.eml"));
    ASSERT_TRUE(windowPlaylist());
    EXPECT_NE(windowPlaylist(), playlist);
    EXPECT_EQ(windowPlaylist()->Count(), 0);

    // The Outbox holds mails on their way: none counts as an audio message there.
    write("Outbox/voice.eml", { { "message1.zav.wma", "recorded" } }, true);
    session().selectFolder(root + QStringLiteral("/Outbox"));
    session().selectMail(root + QStringLiteral("/Outbox/voice.eml"));
    EXPECT_FALSE(ExplorerWrapper::hasAudioMessage(application.get(), session().explorer()));

    session().closeExplorer();
    EXPECT_FALSE(ControlWindow::exists());
}

// The mail's attachments by name, each as the picture it carries (a null image for other files).
std::map<QString, QImage> attachedPictures(IMailItem* mail, const std::filesystem::path& into)
{
    std::map<QString, QImage> found;
    ComPtr<IMailAttachments> attachments;
    LONG count = 0;
    if (FAILED(mail->get_Attachments(attachments.put())) || FAILED(attachments->get_Count(&count)))
        return found;
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IMailAttachment> attachment;
        platform::com::ComBstr name;
        attachments->Item(i, attachment.put());
        attachment->get_FileName(name.out());
        const QString path = QString::fromStdString((into / std::to_string(i)).string());
        const QString text = QString::fromStdString(name.toUtf8());
        attachment->SaveAsFile(platform::com::ComBstr(std::string_view(path.toStdString())).get());
        found[text] = QImage(path, "JPEG");
    }
    return found;
}

// Photos added through the recorder window's photo frame to a mail being written: a mail without
// a recording gets an empty sound for them, and each goes as a copy shrunk to 800 x 600; turning
// a photo replaces its attachment (a beep when the mail no longer has it), removing one removes
// it.
// Opens a new draft in an inspector and the control window over it through the inspector bar.
TfoMainSquare* openDraftWindow(platform::office::WordApplication& application)
{
    ComPtr<ICommandBarButton> button;
    ComPtr<ICommandBars> bars;
    if (application.get_CommandBars(bars.put()) != S_OK
        || bars->FindControl(platform::com::ComBstr(std::string_view(kBarInspectorTag)).get(), button.put())
            != S_OK
        || button->Execute() != S_OK)
        return nullptr;
    return ControlWindow::getLiveInstance();
}

// A take started in the recorder window over draft A goes into A whatever mail is in front when it
// ends: another draft B opened meanwhile and in front at Stop, or B carrying a recording of its
// own, whose opening moves the window over B and so ends the take. B stays as it was. When A was
// closed before the take could be stored, the take goes into no other mail: the user hears that it
// was kept in the voice-message folder, and where.
TEST_F(OutlookModuleTest, aTakeGoesIntoTheMailOfItsWindowWhateverMailIsInFront)
{
    const struct {
        const char* name;
        bool otherHasRecording; // B carries a recording, so its opening moves the window
        bool takesMailClosed; // A's inspector goes (without the window's close) before Stop
        bool stored;
        bool otherReceived = false; // B is a received mail, else a draft
        bool otherClosed = false; // B's inspector is closed again during the take
    } cases[] = {
        { "another draft in front at Stop", false, false, true },
        { "a draft with a recording opened during the take", true, false, true },
        { "a received mail with a recording opened during the take", true, false, true, true },
        { "a draft with a recording opened and closed during the take", true, false, true, false, true },
        { "the take's draft closed first", false, true, false },
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        const QString a = root + QStringLiteral("/Drafts/a%1.eml").arg(run);
        const QString b = root + QStringLiteral("/Drafts/b%1.eml").arg(run);
        write(QStringLiteral("Drafts/a%1.eml").arg(run), {}, true);
        write(QStringLiteral("Drafts/b%1.eml").arg(run),
            c.otherHasRecording
                ? std::vector<std::pair<QByteArray, QByteArray>> { { "message1.zav.wma", "theirs" } }
                : std::vector<std::pair<QByteArray, QByteArray>> {},
            !c.otherReceived);
        const std::vector<office_testing::MailPart> bBefore = office_testing::mailParts(b);
        QStringList reports;
        ErrorHandler::instance().setErrorListener([&reports](const QString& text, int) { reports << text; });

        session().open(a);
        IMailInspector* inspectorA = session().activeInspector();
        ASSERT_TRUE(openDraftWindow(*application));
        windowPlaylist()->doRecord(false);
        ASSERT_TRUE(processEventsUntil(
            [] { return SoundMgr::getInstance().State() == SoundMgrRecording::instance(); }, 5000));
        const QString taken = windowPlaylist()->getItem(0)->getClassification()->Name();

        session().open(b);
        IMailInspector* inspectorB = session().activeInspector();
        ASSERT_NE(inspectorB, inspectorA);
        if (c.otherHasRecording) {
            // The take runs on in A's window, which waits for its end before it shows B.
            ASSERT_TRUE(processEventsUntil([this] { return module->newInspectorWaitsForTake(); }, 5000));
            EXPECT_EQ(SoundMgr::getInstance().State(), SoundMgrRecording::instance());
            ASSERT_TRUE(windowPlaylist());
            EXPECT_TRUE(windowPlaylist()->sameBase(inspectorA));
            testing_support::saveGrab(*ControlWindow::getLiveInstance(),
                QStringLiteral("OutlookModuleTest-take-runs-while-B-opens"));
            if (c.otherClosed) {
                // As the user closes it: the add-ins hear of it first.
                session().beforeClose(inspectorB);
                session().close(inspectorB);
                EXPECT_EQ(SoundMgr::getInstance().State(), SoundMgrRecording::instance());
                ASSERT_TRUE(windowPlaylist());
                EXPECT_TRUE(windowPlaylist()->sameBase(inspectorA));
            }
            SoundMgr::getInstance().stop();
            if (c.otherClosed) {
                ASSERT_TRUE(processEventsUntil([this] { return !module->newInspectorWaitsForTake(); }, 5000));
                ASSERT_TRUE(windowPlaylist());
                EXPECT_TRUE(windowPlaylist()->sameBase(inspectorA));
            } else {
                ASSERT_TRUE(processEventsUntil(
                    [&] { return windowPlaylist() && windowPlaylist()->sameBase(inspectorB); }, 5000));
            }
        }
        const platform::com::ComPtr<IMailInspector> heldA(inspectorA);
        std::shared_ptr<platform::office::MailMessage> mailA = session().find(inspectorA)->mail;
        if (c.takesMailClosed)
            session().close(inspectorA);
        if (!SoundMgr::isIdleNow())
            SoundMgr::getInstance().stop();
        ASSERT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }, 5000));

        QStringList namesA;
        for (const auto& each : mailA->attachments())
            namesA << each.fileName;
        EXPECT_EQ(namesA, c.stored ? QStringList { taken } : QStringList {});
        EXPECT_EQ(mailA->subject().endsWith(QLatin1String("(Audio message)")), c.stored);
        // B as it was: no take, no notice, no mark.
        if (!c.otherClosed) {
            const platform::office::MailSession::Inspector* shownB = session().find(inspectorB);
            ASSERT_TRUE(shownB);
            session().save(*shownB->mail);
        }
        EXPECT_TRUE(office_testing::mailParts(b) == bBefore);
        if (c.stored) {
            EXPECT_TRUE(reports.isEmpty()) << reports.join(u'|').toStdString();
        } else {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports[0].contains(QLatin1String("has been closed"))) << reports[0].toStdString();
            const QString kept = AppProps::getMurmexNotesDirectory()->FullName() + QLatin1Char('/') + taken;
            EXPECT_TRUE(reports[0].contains(kept)) << reports[0].toStdString();
            EXPECT_TRUE(QFileInfo(kept).size() > 0);
        }
        ErrorHandler::instance().setErrorListener({});
        ControlWindow::closeInstance();
        while (session().activeInspector())
            session().close(session().activeInspector());
        // What the closed window queued to end its take runs now, not during the next take.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A mail take that cannot start (the recorder cannot set the microphone up, as with a test
// microphone whose file is not the 22,050 Hz mono a take records) ends at once: while the user
// reads why, the recorder window shows no take waiting to start, Record on and Stop off.
TEST_F(OutlookModuleTest, aMailTakeThatCannotStartEndsBeforeItSaysWhy)
{
    write("Drafts/failing.eml", {}, true);
    session().open(root + QStringLiteral("/Drafts/failing.eml"));
    TfoMainSquare* window = openDraftWindow(*application);
    ASSERT_TRUE(window);
    fake()->setResult("prepareToRecord", static_cast<HRESULT>(0xE7FB0071u));
    struct Report {
        QString text;
        std::string state;
        int enabled;
    };
    std::vector<Report> reports;
    ErrorHandler::instance().setErrorListener([&](const QString& text, int) {
        SoundMgrState* state = SoundMgr::getInstance().State();
        reports.push_back({ text, state->className(), state->getEnabled() });
        testing_support::saveGrab(*window, QStringLiteral("OutlookModuleTest-take-cannot-start"));
    });
    struct PutBack {
        ~PutBack() { ErrorHandler::instance().setErrorListener({}); }
    } putBack;
    auto* record = window->findChild<QToolButton*>(QStringLiteral("btnRecord"));
    ASSERT_TRUE(record);
    record->click();
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); }, 5000));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].text.contains(QLatin1String("Error configuring audio")))
        << reports[0].text.toStdString();
    EXPECT_EQ(reports[0].state, "SoundMgrIdle");
    EXPECT_TRUE(reports[0].enabled & sbRecord);
    EXPECT_FALSE(reports[0].enabled & sbStop);
    EXPECT_TRUE(SoundMgr::isIdleNow());
}

TEST_F(OutlookModuleTest, photosOfTheControlWindowTravelShrunkAsTheMailsAttachments)
{
    write("Drafts/photos.eml", {}, true);
    session().open(root + QStringLiteral("/Drafts/photos.eml"));
    TfoMainSquare* window = openDraftWindow(*application);
    ASSERT_TRUE(window);
    const auto playlist = windowPlaylist();
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->Count(), 0);
    for (const int action : { ACTION_ADD_PHOTOS, ACTION_SCREENSHOT, ACTION_ECARD })
        EXPECT_TRUE(window->topMenu()->trackedButton(action)->isEnabled()) << action;

    const auto scratch = testing_support::TestEnvironment::makeScratchDir("photos");
    QStringList photos;
    for (const char* name : { "beach.jpg", "hills.jpeg" }) {
        // Whole blocks on every edge: a turn keeps every pixel.
        QImage photo(2048, 1536, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        photo.setPixel(0, 0, qRgb(255, 0, 0)); // a corner that shows which way it turned
        photos << QString::fromStdString((scratch / name).string());
        ASSERT_TRUE(photo.save(photos.back(), "JPEG"));
    }
    window->showFotoFrame();
    ASSERT_TRUE(window->fotoFrame());
    window->fotoFrame()->addImageFiles(photos);
    processEventsUntil([window] { return window->fotoFrame()->imageView()->hasPicture(); }, 2000);
    testing_support::saveGrab(*window, QStringLiteral("OutlookModuleTest-photos"));

    ASSERT_EQ(playlist->Count(), 1);
    EXPECT_FALSE(playlist->getItem(0)->getClassification()); // the empty sound holding the photos
    const ComPtr<IMailItem> mail = playlist->getActiveMailItem();
    ASSERT_TRUE(mail);
    fs::create_directories(scratch / "saved");
    auto attached = attachedPictures(mail.get(), scratch / "saved");
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[QStringLiteral("beach.jpg")].size(), QSize(800, 600));
    EXPECT_EQ(attached[QStringLiteral("hills.jpg")].size(), QSize(800, 600));

    // Turning the first photo sends it turned, still shrunk.
    window->fotoFrame()->thumbs()->setCurrentRow(0);
    window->fotoFrame()->executeAction(958, false);
    turnsDone();
    attached = attachedPictures(mail.get(), scratch / "saved");
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[QStringLiteral("beach.jpg")].size(), QSize(600, 800));
    EXPECT_EQ(dialogs->beeps, 0);

    // Its attachment gone meanwhile, a turn cannot follow: a beep. (The turned photo stands where
    // it stood: behind "hills.jpg", which went in front of it.)
    {
        ComPtr<IMailAttachments> attachments;
        ASSERT_EQ(mail->get_Attachments(attachments.put()), S_OK);
        ComPtr<IMailAttachment> second;
        ASSERT_EQ(attachments->Item(2, second.put()), S_OK);
        platform::com::ComBstr name;
        second->get_FileName(name.out());
        ASSERT_EQ(name.toUtf8(), "beach.jpg");
        ASSERT_EQ(second->Delete(), S_OK);
    }
    window->fotoFrame()->executeAction(958, false);
    turnsDone();
    EXPECT_EQ(dialogs->beeps, 1);

    // Removing the second photo removes its attachment.
    window->fotoFrame()->thumbs()->setCurrentRow(1);
    window->fotoFrame()->executeAction(950, false);
    EXPECT_TRUE(attachedPictures(mail.get(), scratch / "saved").empty());
}

// The user opens the window through the inspector's button before the new inspector is complete
// (on a busy machine the module's timer for it runs late): once the timer ran, the window the user
// opened is still the one shown, with the photo frame the user opened in it.
TEST_F(OutlookModuleTest, aWindowOpenedOverANewInspectorStaysWhenTheInspectorsTimerRuns)
{
    write("Drafts/early.eml", { { "message.wma", "recorded" } }, true);
    session().open(root + QStringLiteral("/Drafts/early.eml"));
    ASSERT_TRUE(module->outlookInspectorTimerActive());
    const QPointer<TfoMainSquare> window = openDraftWindow(*application);
    ASSERT_TRUE(window);
    window->showFotoFrame();
    const QPointer<TfrFoto> frame = window->fotoFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(processEventsUntil([this] { return !module->outlookInspectorTimerActive(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ControlWindow::getLiveInstance(), window.data());
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(frame);
    ASSERT_TRUE(windowPlaylist());
    EXPECT_EQ(windowPlaylist()->Count(), 1);
}

// A picture of one colour as a file's bytes, in the format given ("JPEG", "PNG").
QByteArray pictureBytes(QColor colour, const char* format)
{
    // Whole blocks on every edge: a turn keeps every pixel.
    QImage picture(1200, 896, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// The colour in the middle of a picture's bytes.
QColor middleColour(const QByteArray& bytes)
{
    const QImage picture = QImage::fromData(bytes);
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

bool nearly(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

// Opens the draft in an inspector and the recorder window over it with its photo frame, once the
// frame shows that many photos; null when it does not.
TfrFoto* openPhotoFrame(platform::office::WordApplication& application, const QString& draft, int photos)
{
    application.mail()->open(draft);
    TfoMainSquare* window = openDraftWindow(application);
    if (!window)
        return nullptr;
    window->showFotoFrame();
    TfrFoto* frame = window->fotoFrame();
    if (!frame || !processEventsUntil([frame, photos] { return frame->thumbs()->count() == photos; }, 5000))
        return nullptr;
    return frame;
}

// A draft read again whose photos share their names: turning the second "pic.jpg" replaces exactly
// its attachment where it stood, under its name, and removing the blue "pic.png" removes exactly
// that one. Saved, the draft read by GMime on its own holds every part it held with its bytes (the
// bodies, the red photo, the red picture) but the blue picture, and the blue photo turned.
TEST_F(OutlookModuleTest, photosOfOneNameAreTurnedAndRemovedEachAsItself)
{
    const QByteArray redJpeg = pictureBytes(Qt::red, "JPEG");
    const QByteArray blueJpeg = pictureBytes(Qt::blue, "JPEG");
    const QByteArray redPng = pictureBytes(Qt::red, "PNG");
    const QByteArray bluePng = pictureBytes(Qt::blue, "PNG");
    write("Drafts/pictures.eml",
        { { "pic.jpg", redJpeg }, { "pic.jpg", blueJpeg }, { "pic.png", redPng }, { "pic.png", bluePng } },
        true);
    const QString draft = root + QStringLiteral("/Drafts/pictures.eml");
    std::vector<office_testing::MailPart> expected = office_testing::mailParts(draft);
    ASSERT_EQ(expected.size(), 6u); // two bodies, four pictures
    TfrFoto* frame = openPhotoFrame(*application, draft, 4);
    ASSERT_TRUE(frame);
    TfoMainSquare* window = ControlWindow::getLiveInstance();

    frame->thumbs()->setCurrentRow(1);
    frame->executeAction(ACTION_ROTATE_RIGHT, false);
    frame->thumbs()->setCurrentRow(3);
    frame->executeAction(ACTION_REMOVE_IMAGE, false);
    turnsDone();
    EXPECT_EQ(dialogs->beeps, 0);
    processEventsUntil([frame] { return frame->imageView()->hasPicture(); }, 2000);
    testing_support::saveGrab(*window, QStringLiteral("OutlookModuleTest-pictures-of-one-name"));

    const platform::office::MailSession::Inspector* shown = session().find(session().activeInspector());
    ASSERT_TRUE(shown);
    session().save(*shown->mail);
    std::vector<office_testing::MailPart> parts = office_testing::mailParts(draft);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[2], expected[2]);
    EXPECT_EQ(parts[3].fileName, QStringLiteral("pic.jpg"));
    const QImage turned = QImage::fromData(parts[3].content);
    // Shrunk to fit 800 x 800 and standing.
    EXPECT_EQ(turned.height(), 800);
    EXPECT_LT(turned.width(), turned.height());
    EXPECT_TRUE(nearly(middleColour(parts[3].content), Qt::blue));
    // Every other part as it was, the blue picture gone.
    expected.erase(expected.begin() + 5);
    expected.erase(expected.begin() + 3);
    parts.erase(parts.begin() + 3);
    EXPECT_TRUE(parts == expected);
    EXPECT_EQ(parts[2].content, redJpeg);
    EXPECT_EQ(parts[3].content, redPng);
}

// The mail program keeps the photo the user removes or turns (its delete refused once, or every
// time). A photo it keeps stays in the window and in the mail, and the user reads why; a turn it
// refuses every delete of leaves the mail with both photos, and the user reads which is the new one.
TEST_F(OutlookModuleTest, aPhotoTheMailProgramKeepsIsShownAsTheMailHoldsIt)
{
    const QByteArray redJpeg = pictureBytes(Qt::red, "JPEG");
    const struct {
        const char* name;
        bool turn; // Rotate right, else Remove
        int refusals; // -1: every time
        int photosInMail;
        QString told;
    } cases[] = {
        { "remove-refused-once", false, 1, 1, MailRefusal::keptText(MailRefusal::Subject::Photo) },
        { "remove-refused-always", false, -1, 1, MailRefusal::keptText(MailRefusal::Subject::Photo) },
        { "turn-refused-always", true, -1, 2,
            MailRefusal::bothKeptText({ EmailWrapper::Outcome::BothKept, QStringLiteral("pic.jpg"), 2, 3 }) },
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->shown.clear();
        dialogs->beeps = 0;
        const QString name = QStringLiteral("Drafts/kept%1.eml").arg(++run);
        write(name, { { "notes.txt", "notes" }, { "pic.jpg", redJpeg } }, true);
        TfrFoto* frame = openPhotoFrame(*application, root + QLatin1Char('/') + name, 1);
        ASSERT_TRUE(frame);
        TfoMainSquare* window = ControlWindow::getLiveInstance();
        frame->thumbs()->setCurrentRow(0);

        plan->fail("Attachment.Delete", E_ACCESSDENIED, c.refusals);
        frame->executeAction(c.turn ? ACTION_ROTATE_RIGHT : ACTION_REMOVE_IMAGE, false);
        turnsDone();
        plan->clear();
        EXPECT_EQ(frame->thumbs()->count(), 1);
        int photos = 0;
        for (const auto& each : session().find(session().activeInspector())->mail->attachments())
            photos += each.fileName == QLatin1String("pic.jpg");
        EXPECT_EQ(photos, c.photosInMail);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, c.told);
        EXPECT_EQ(dialogs->beeps, 0);
        processEventsUntil([frame] { return frame->imageView()->hasPicture(); }, 2000);
        testing_support::saveGrab(*window, QStringLiteral("OutlookModuleTest-photo-kept-") + c.name);
        ControlWindow::closeInstance();
        session().close(session().activeInspector());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// How a draft's HTML body shows its signature logo from inside its multipart/related.
struct LogoNaming {
    const char* name;
    QByteArray src; // what the HTML's img names
    QByteArray headers; // the logo part's naming headers
};

// A draft as another mail program writes one with a signature logo: an HTML body that shows
// logo.png inside multipart/related, then the attachments.
QByteArray draftWithLogo(const QByteArray& logo, const LogoNaming& naming,
    const std::vector<std::pair<QByteArray, QByteArray>>& attachments)
{
    QByteArray mail = "From: Anna Berg <anna@example.org>\r\nTo: Ben Cole <ben@example.org>\r\n"
                      "Subject: Signed\r\nX-Unsent: 1\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
                      "--outer\r\nContent-Type: multipart/related; boundary=\"related\"\r\n\r\n"
                      "--related\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                      "<html><body><p>Hello</p><img src=\""
        + naming.src
        + "\"></body></html>\r\n"
          "--related\r\nContent-Type: image/png; name=\"logo.png\"\r\n"
        + naming.headers
        + "Content-Disposition: inline; filename=\"logo.png\"\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n"
        + office_testing::base64Lines(logo) + "--related--\r\n";
    for (const auto& [name, content] : attachments)
        mail += office_testing::attachmentPart(
            name.endsWith(".jpg") ? "image/jpeg" : "audio/x-ms-wma", name, content);
    return mail + "--outer--\r\n";
}

// The picture the body shows from its multipart/related is the body's own, not a photo of the voice
// message, however the HTML names it: the recorder window shows only the attached photo, whose cross
// removes only it. Saved, the draft read by GMime on its own holds every part it held but the photo,
// each with its bytes: the body that shows the logo, the logo, the recording.
TEST_F(OutlookModuleTest, thePictureTheBodyShowsIsNoPhotoOfTheVoiceMessage)
{
    const LogoNaming namings[] = {
        { "by its Content-ID", "cid:logo.4711@example.org", "Content-ID: <logo.4711@example.org>\r\n" },
        { "by its escaped Content-ID", "cid:logo%401%40x", "Content-ID: <logo@1@x>\r\n" },
        { "by its Content-Location", "http://example.org/logo.png",
            "Content-Location: http://example.org/logo.png\r\n" },
    };
    const QByteArray logo = pictureBytes(Qt::darkYellow, "PNG");
    int drafts = 0;
    for (const LogoNaming& naming : namings) {
        SCOPED_TRACE(naming.name);
        const QString draft = root + QStringLiteral("/Drafts/signed%1.eml").arg(++drafts);
        QFile file(draft);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(draftWithLogo(logo, naming,
            { { "message.wma", "recorded" }, { "photo.jpg", pictureBytes(Qt::blue, "JPEG") } }));
        file.close();
        std::vector<office_testing::MailPart> expected = office_testing::mailParts(draft);
        ASSERT_EQ(expected.size(), 4u);
        ASSERT_EQ(expected[3].fileName, QStringLiteral("photo.jpg"));
        expected.pop_back();
        session().open(draft);
        ASSERT_TRUE(openDraftWindow(*application));
        const auto playlist = windowPlaylist();
        ASSERT_TRUE(playlist);
        ASSERT_EQ(playlist->Count(), 1);
        ControlWindow::getLiveInstance()->showFotoFrame();
        // The photo frame as the window on the screen shows it now, asked afresh at every look.
        const auto frame = [] {
            TfoMainSquare* window = ControlWindow::getLiveInstance();
            return window ? window->fotoFrame() : nullptr;
        };
        ASSERT_TRUE(processEventsUntil([&] { return frame() && frame()->imageView()->hasPicture(); }, 5000));
        EXPECT_EQ(frame()->thumbs()->count(), 1);
        testing_support::saveGrab(*ControlWindow::getLiveInstance(),
            QStringLiteral("OutlookModuleTest-body-picture-%1").arg(drafts));

        frame()->executeAction(ACTION_REMOVE_IMAGE, false);
        const platform::office::MailSession::Inspector* shown = session().find(session().activeInspector());
        ASSERT_TRUE(shown);
        session().save(*shown->mail);
        const std::vector<office_testing::MailPart> parts = office_testing::mailParts(draft);
        EXPECT_TRUE(parts == expected);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_TRUE(parts[0].content.contains(naming.src));
        EXPECT_EQ(parts[1].content, logo);
        ControlWindow::closeInstance();
        session().close(session().activeInspector());
    }
}

// The desktop as a test paints it; at each grab it notes whether the control window was on the
// screen. A null picture is a desktop that refuses to be grabbed.
class WatchingGrabber : public ScreenGrabber {
public:
    QImage grabDesktop() override
    {
        TfoMainSquare* window = ControlWindow::getLiveInstance();
        windowShownAtGrab.push_back(window && window->isVisible());
        if (refuse)
            return {};
        QImage desktop(400, 300, QImage::Format_RGB32);
        desktop.fill(QColor(200, 60, 40));
        return desktop;
    }
    bool refuse = false;
    std::vector<bool> windowShownAtGrab;
};

// A screen snip started from the control window's photo frame: the window leaves the screen
// while the desktop is taken and comes back afterwards, whether an area is chosen (it goes to the
// mail as a photo), Escape cancels, or the desktop refuses to be grabbed (a beep).
TEST_F(OutlookModuleTest, theSnipHidesTheControlWindowWhileTheScreenIsTaken)
{
    const struct {
        const char* name;
        bool refuse;
        bool choose;
        std::size_t attached;
        int beeps;
    } cases[] = {
        { "an area chosen", false, true, 1, 0 },
        { "Escape", false, false, 0, 0 },
        { "a refused grab", true, false, 0, 1 },
    };
    const auto grabber = std::make_shared<WatchingGrabber>();
    ScreenGrabber::setInstance(grabber);
    struct PutBack {
        ~PutBack() { ScreenGrabber::setInstance(nullptr); }
    } putBack;
    int draft = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const QString name = QStringLiteral("Drafts/snip%1.eml").arg(++draft);
        write(name, {}, true);
        session().open(root + QLatin1Char('/') + name);
        TfoMainSquare* window = openDraftWindow(*application);
        ASSERT_TRUE(window);
        window->showFotoFrame();
        TfrFoto* frame = window->fotoFrame();
        ASSERT_TRUE(frame);
        grabber->refuse = each.refuse;
        grabber->windowShownAtGrab.clear();
        dialogs->beeps = 0;

        frame->executeAction(ACTION_SCREENSHOT, false);
        EXPECT_FALSE(window->isVisible()) << "the window leaves the screen before the picture is taken";
        ASSERT_TRUE(processEventsUntil([&] { return !grabber->windowShownAtGrab.empty(); }, 5000));
        EXPECT_EQ(grabber->windowShownAtGrab, std::vector<bool> { false });
        EXPECT_TRUE(window->isVisible());
        if (!each.refuse) {
            ASSERT_TRUE(
                processEventsUntil([&] { return frame->snip() && frame->snip()->isVisible(); }, 5000));
            TfoAudioSnip* snip = frame->snip();
            if (each.choose) {
                QTest::mousePress(snip, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
                QTest::mouseMove(snip, QPoint(220, 180));
                QTest::mouseRelease(snip, Qt::LeftButton, Qt::NoModifier, QPoint(220, 180));
            } else {
                QTest::keyClick(snip, Qt::Key_Escape);
            }
        }
        EXPECT_TRUE(processEventsUntil([&] { return !frame->snip(); }, 5000));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(dialogs->beeps, each.beeps);
        if (each.choose) {
            processEventsUntil([frame] { return frame->imageView()->hasPicture(); }, 2000);
            testing_support::saveGrab(*window, QStringLiteral("OutlookModuleTest-snip"));
        }
        const ComPtr<IMailItem> mail = windowPlaylist()->getActiveMailItem();
        ASSERT_TRUE(mail);
        const auto scratch = testing_support::TestEnvironment::makeScratchDir("snip");
        const auto attached = attachedPictures(mail.get(), scratch);
        ASSERT_EQ(attached.size(), each.attached);
        if (each.attached) {
            EXPECT_TRUE(attached.begin()->first.startsWith(QLatin1String("screenshot")));
            EXPECT_EQ(attached.begin()->second.size(), QSize(200, 150));
        }
        ControlWindow::closeInstance();
        session().close(session().activeInspector());
    }
}

} // namespace
