/*
 * Checks how recorder messages get from the static TFoMessenger::post through Qt's event queue to
 * the handlers of the one messenger, and how error codes become texts. Nothing is handled until
 * the event loop turns, so the tests post, call drainPostedMessages and then look. An error ends
 * in one of three places, depending on its context and on whether a handler is set: the
 * ErrorHandler, the audio error handler or a message box. The fixture records the first in reports
 * and the last in dialogs.
 */
#include <gtest/gtest.h>

#include "common/ErrorHandler.h"
#include "common/RecorderFailure.h"
#include "common/RecorderMessages.h"
#include "common/TFoMessenger.h"
#include "common/WindowMessageEvent.h"
#include "testing/EventLoopWait.h"
#include "testing/RecordingUserDialogs.h"

#include <QCoreApplication>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace tellora;

namespace {

// Stands between the headline of a report and the text for the code, so both appear in one
// message.
const QString kFurther = QStringLiteral("\r\n\r\nFurther Information: \r\n");

// Lets the event loop run until pred holds; false after five seconds.
template <class Pred> bool processEventsUntil(Pred pred)
{
    return testing_support::processEventsUntil(pred, 5000);
}

// Posts a marker after the messages of a test and waits for it, so that everything posted
// before it has been handled.
void drainPostedMessages(TFoMessenger* messenger)
{
    // This works because Qt delivers events of equal priority to one receiver in posting order.
    // The upload handler is borrowed for the marker, so a handler that a test had set there is
    // lost.
    bool seen = false;
    messenger->setOnUploadProgress([&](WindowMessageEvent&) { seen = true; });
    TFoMessenger::post(WM_WORKER_PROGRESS, 0, 0);
    ASSERT_TRUE(processEventsUntil([&] { return seen; }));
    // The handler refers to the local variable seen and must not outlive this call.
    messenger->setOnUploadProgress(nullptr);
}

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording dialogs go in before the messenger exists, so no box of a test can reach
        // the real ones.
        dialogs = RecordingUserDialogs::install();
        // The listener captures the fixture while ErrorHandler lives on, so TearDown has to take
        // it out again.
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            reports.push_back({ msg, level });
        });
        messenger = std::make_unique<TFoMessenger>(nullptr);
    }
    void TearDown() override
    {
        // The messenger goes first; after that no queued message can reach the listener or the
        // dialogs while they are being removed.
        messenger.reset();
        ErrorHandler::instance().setErrorListener(nullptr);
        UserDialogs::setInstance(nullptr);
    }

    struct Report {
        QString msg;
        int level;
    };
    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::vector<Report> reports;
    std::unique_ptr<TFoMessenger> messenger;
};

} // namespace

TEST(TFoMessengerText, RecorderErrorTextByCodeAndGroup)
{
    struct Case {
        // The codes have their top bit set and would not fit a signed HRESULT in a braced list, so
        // they are kept unsigned and cast at the call.
        std::uint32_t code;
        const char* text;
    };
    // Some texts cover a range with exceptions inside it: 0121 and 0128 both mean a reading error,
    // but 0124 and 0126 between them have words of their own and 0123 has none. The texts for 0090
    // and 0091 leave the code out, while 0093 gets words for an unknown error and still shows its
    // number.
    const Case cases[] = {
        { 0xE7FB0050, "Error: No microphone ($E7FB0050)" },
        { 0xE7FB0052, "Unable to initialize audio filters. ($E7FB0052)" },
        { 0xE7FB005F, "Unable to initialize audio filters. ($E7FB005F)" },
        { 0xE7FB0075,
            "Error configuring audio subssystem. Please try again or contact support.  ($E7FB0075)" },
        { 0xE7FB0090,
            "Error while starting to record. Can not write to the sound file. This may happen if the file is "
            "in "
            "use, read-only, or on an invalid or inaccessible directory. " },
        { 0xE7FB0091,
            "Error while trying to open the sound effect file. File can not be accessed or may be in use." },
        { 0xE7FB0093, "unknown error:  ($E7FB0093)" },
        { 0xE7FB0110,
            "Error loading audio profile for recording. The profile may not be supported or may be invalid.  "
            "($E7FB0110)" },
        { 0xE7FB0121, "Error reading audio file ($E7FB0121)" },
        { 0xE7FB0128, "Error reading audio file ($E7FB0128)" },
        { 0x8004022F, "Error reading audio file ($8004022F)" },
        { 0x80040240, "Error reading audio file ($80040240)" },
        { 0xE7FB0124,
            "This version of the LAME MP3 encoder is not supported. Please use version 3.98 instead. "
            "($E7FB0124)" },
        { 0xE7FB0126, "Error: LAME Mp3 encoder not found ($E7FB0126)" },
        { 0x800700DF,
            "The recording has reached the largest size of a WAV file (4 GB) and has ended. Everything "
            "recorded up to then is kept. ($800700DF)" },
        // Codes without a text of their own.
        { 0xE7FB0123, "" },
        { 0xE7FB0205, "" },
        { 0x80004005, "" },
        { 0, "" },
    };
    // std::hex makes a failing row print its code the way the table writes it.
    for (const Case& c : cases)
        EXPECT_EQ(TFoMessenger::recorderErrorText(static_cast<HRESULT>(c.code)), QString::fromUtf8(c.text))
            << std::hex << c.code;
}

TEST_F(MessengerTest, RecorderErrorIsRoutedByContext)
{
    struct Case {
        std::intptr_t context;
        std::optional<QString> reported; // through ErrorHandler at level 2; nothing: the audio error
    };
    const QString text = QStringLiteral("Error reading audio file ($E7FB0121)");
    // The limit lies between 1000 and 1001: up to 1000, negative values included, the error goes
    // to the audio error handler, and above that to ErrorHandler. There 1001 and 1500 speak of
    // playing, 2000 and 99999 of opening, and 2100 alone of the file header, so it does not begin
    // a range that reaches 99999.
    const Case cases[] = {
        { 2100, "Error reading audio file header" + kFurther + text },
        { 2000, "Error while opening audio file " + kFurther + text },
        { 99999, "Error while opening audio file " + kFurther + text },
        { 1500, "Error while trying to play audio file " + kFurther + text },
        { 1001, "Error while trying to play audio file " + kFurther + text },
        { 1000, std::nullopt },
        { 0, std::nullopt },
        { -7, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        reports.clear();
        std::vector<QString> causes;
        // The handler refers to causes, which lives for one round only, so it is set anew before
        // each post.
        messenger->setOnAudioError([&](QObject* sender, const std::exception& ex) {
            EXPECT_EQ(sender, messenger.get());
            // The handler tells a failure by the component's result, which comes with its words.
            const auto* failure = dynamic_cast<const RecorderFailure*>(&ex);
            // This leaves only the handler, not the test. causes then stays empty and the
            // comparison at the end of the round fails too.
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->WideMessage(), "Error");
            EXPECT_EQ(failure->Level(), 2);
            EXPECT_EQ(static_cast<std::uint32_t>(failure->result()), 0xE7FB0121u);
            EXPECT_FALSE(failure->isDiskFull());
            causes.push_back(failure->Cause());
        });
        // post returns true here because a messenger exists to take the message.
        ASSERT_TRUE(TFoMessenger::post(WM_RECORDER_ERROR, static_cast<HRESULT>(0xE7FB0121u), c.context));
        drainPostedMessages(messenger.get());
        if (c.reported) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].msg, *c.reported);
            EXPECT_EQ(reports[0].level, 2);
            EXPECT_TRUE(causes.empty());
        } else {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(causes, std::vector<QString> { text });
        }
    }
    // With an audio error handler set, neither way opens a message box.
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(MessengerTest, AudioErrorWithoutHandlerShowsTheCodeTextInAMessageBox)
{
    // Context 0 leads to the audio error handler, and since this test sets none, the message box
    // is the fallback.
    TFoMessenger::post(WM_RECORDER_ERROR, static_cast<HRESULT>(0xE7FB0126u), 0);
    // A code without a text is shown by its number.
    TFoMessenger::post(WM_RECORDER_ERROR, static_cast<HRESULT>(0xE7FB0123u), 0);
    drainPostedMessages(messenger.get());
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs->shown[0].text, "Error: LAME Mp3 encoder not found ($E7FB0126)");
    // The text for this code is empty, so the box shows "Error: " and the hexadecimal number.
    EXPECT_EQ(dialogs->shown[1].text, "Error: $E7FB0123");
    EXPECT_TRUE(reports.empty());
}

TEST_F(MessengerTest, EventsReachTheirHandlersInPostingOrderAndUnsetOnesAreDropped)
{
    // Nothing is set yet: these are dropped without a trace.
    TFoMessenger::post(WM_RECORDER_LEVEL, 1, 0);
    TFoMessenger::post(WM_RECORDER_STATE, rsPaused, 0);
    TFoMessenger::post(WM_PLAYBACK_COMPLETED, 0, 0);
    // The queue has to be emptied before the handlers are set, or the three messages would still
    // reach them and appear in seen.
    drainPostedMessages(messenger.get());

    std::vector<std::string> seen;
    messenger->setOnVolumeLevel([&](QObject* sender, double value) {
        EXPECT_EQ(sender, messenger.get());
        seen.push_back("level " + std::to_string(value));
    });
    messenger->setOnStateChanged(
        [&](QObject*, TRecorderState state) { seen.push_back("state " + std::to_string(state)); });
    messenger->setOnPlaybackCompleted([&](QObject*) { seen.push_back("playback"); });
    messenger->setOnClipPlaybackCompleted([&](QObject*) { seen.push_back("clip"); });

    // Posted from another thread, as the component does.
    std::thread poster([] {
        TFoMessenger::post(WM_RECORDER_LEVEL, 4000, 0);
        // 0x100 | rsRecording keeps rsRecording in its low byte, which arrives below as "state 3".
        TFoMessenger::post(WM_RECORDER_STATE, 0x100 | rsRecording, 0); // only the low byte counts
        TFoMessenger::post(WM_CLIP_PLAYBACK_COMPLETED, 0, 0);
        TFoMessenger::post(WM_PLAYBACK_COMPLETED, 0, 0);
        TFoMessenger::post(WM_RECORDER_LEVEL, 12, 0);
    });
    // The handlers run on this thread, and only once the loop turns, so seen needs no lock.
    poster.join();
    EXPECT_TRUE(seen.empty()) << "handled before the event loop ran";
    drainPostedMessages(messenger.get());
    // std::to_string writes a double with six decimals, so 4000 reads "4000.000000". The two level
    // messages stay apart and are not merged into the latest value.
    EXPECT_EQ(seen,
        (std::vector<std::string> { "level 4000.000000", "state 3", "clip", "playback", "level 12.000000" }));
}

TEST_F(MessengerTest, SingleInstanceLifecycle)
{
    EXPECT_EQ(TFoMessenger::getInstance(), messenger.get());

    // freeAndNil forgets the window without destroying it; posts are dropped from then on.
    TFoMessenger::freeAndNil();
    EXPECT_FALSE(TFoMessenger::exists());
    EXPECT_FALSE(TFoMessenger::post(WM_RECORDER_LEVEL, 1, 0));

    // The next getInstance makes a new window owned by the application.
    TFoMessenger* second = TFoMessenger::getInstance();
    ASSERT_NE(second, messenger.get());
    EXPECT_EQ(second->parent(), QCoreApplication::instance());
    // The application would keep this one until it ends; it is deleted here so that no instance is
    // left when the third is made.
    delete second;
    EXPECT_FALSE(TFoMessenger::exists());

    // Destroying the window with messages still queued drops them.
    auto third = std::make_unique<TFoMessenger>(nullptr);
    int levels = 0;
    third->setOnVolumeLevel([&](QObject*, double) { ++levels; });
    TFoMessenger::post(WM_RECORDER_LEVEL, 1, 0);
    // Qt removes the events still queued for an object when that object is destroyed, so
    // processEvents finds nothing left to deliver.
    third.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(levels, 0);
}

TEST_F(MessengerTest, HandlerExceptionEndsAsTheStandardReport)
{
    // An exception must not travel through Qt's event loop, so it has to be caught on the way and
    // shown as a message. The marker of the drain arriving afterwards proves that later messages
    // are still handled.
    messenger->setOnVolumeLevel([](QObject*, double) { throw Exception("level handler broke"); });
    TFoMessenger::post(WM_RECORDER_LEVEL, 1, 0);
    drainPostedMessages(messenger.get());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "level handler broke");
}
