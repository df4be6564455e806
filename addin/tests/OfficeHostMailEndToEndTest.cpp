// A voice reply made as a user makes one: the mail program with the registered add-in and the real
// recorder component, whose file-backed microphone speaks a phrase. A received mail with a
// recording opens the recorder window by itself; Record opens a reply to everybody, which records;
// Stop, then Save puts the reply into Drafts. ripmime and ffprobe read the saved draft, and the
// screenshots show the explorer and the reply with the recorder window over it.
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/Mailbox.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FreshHivesTest.h"
#include "testing/RealRecorder.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace tellora;
using testing_support::runProgram;

class OfficeHostMailEndToEndTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        scratch = testing_support::TestEnvironment::makeScratchDir("mail-voice");
        ASSERT_EQ(testing_support::registerRealRecorder().exitCode, 0);
        ASSERT_EQ(runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH }).exitCode, 0);
    }
    void TearDown() override { ::unsetenv("TELLORA_CAPTURE_FILE"); }

    static QByteArray readAll(const fs::path& file)
    {
        QFile in(QString::fromStdString(file.string()));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    fs::path scratch;
};

TEST_F(OfficeHostMailEndToEndTest, aVoiceReplyToAReceivedRecordingLandsInDrafts)
{
    // The mail program's takes are WAV at 22050 Hz mono, as the microphone's file must be.
    const auto spoken
        = testing_support::makeSpokenRecording(scratch / "reply.wav", { "see you at the lake" }, 1.0, 22050);
    ::setenv("TELLORA_CAPTURE_FILE", spoken.file.c_str(), 1);
    const double phraseSeconds = spoken.phrases.at(0).end - spoken.phrases.at(0).start;

    // The received recording is a real WMA, as the sender's add-in made it.
    const auto greeting
        = testing_support::makeSpokenRecording(scratch / "greeting.wav", { "hello ben" }, 0.5, 44100);
    const fs::path greetingWma = scratch / "greeting.wma";
    ASSERT_EQ(runProgram({ "ffmpeg", "-loglevel", "error", "-y", "-i", greeting.file.string(), "-c:a",
                             "wmav2", greetingWma.string() })
                  .exitCode,
        0);
    const QString root = QString::fromStdString((scratch / "Mail").string());
    const platform::office::Mailbox box(root);
    office_testing::writeFile(root + QStringLiteral("/Inbox/voice.eml"),
        office_testing::receivedMail({ { "message1.zav.wma", readAll(greetingWma) } }));

    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const std::string explorer = TELLORA_SCREENSHOT_DIR "/OfficeHostMailEndToEnd-explorer.png";
    const std::string reply = TELLORA_SCREENSHOT_DIR "/OfficeHostMailEndToEnd-reply.png";
    const int recordMs = static_cast<int>(phraseSeconds * 1000) + 2500;
    const fs::path script = scratch / "script.txt";
    std::ofstream(script) << "wait " << addin::kBarExplorerTag << " 10000\n"
                          << "select-mail voice.eml\n"
                          << "pause 500\n"
                          << "grab-screen " << explorer << "\n"
                          << "open-mail\n"
                          // The recorder window comes by itself once the inspector is complete.
                          << "wait btnRecord 10000\n"
                          << "pause 1000\n"
                          << "press btnRecord\n"
                          << "pause " << recordMs << "\n"
                          << "press btnStop\n"
                          << "pause 3000\n"
                          << "grab-screen " << reply << "\n"
                          << "press-inspector saveDraft\n"
                          << "pause 500\n"
                          << "quit\n";

    const auto out = runProgram(
        { OFFICE_HOST_PATH, root.toStdString(), "--script", script.string() }, std::chrono::seconds(120));
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_FALSE(QImage(QString::fromStdString(explorer)).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(reply)).isNull());

    // The received mail is as it was; the reply is the one draft.
    EXPECT_EQ(
        platform::office::MailMessage(root + QStringLiteral("/Inbox/voice.eml")).attachments().size(), 1u);
    const QStringList drafts = QDir(root + QStringLiteral("/Drafts")).entryList({ QStringLiteral("*.eml") });
    ASSERT_EQ(drafts.size(), 1) << drafts.join(QLatin1Char(' ')).toStdString();
    const QString draftPath = root + QStringLiteral("/Drafts/") + drafts.first();
    const platform::office::MailMessage draft(draftPath);
    EXPECT_FALSE(draft.sent());
    EXPECT_TRUE(draft.subject().startsWith(QStringLiteral("RE: Holiday pläne")))
        << draft.subject().toStdString();
    EXPECT_TRUE(draft.subject().endsWith(QStringLiteral("(Audio message)"))) << draft.subject().toStdString();
    EXPECT_TRUE(draft.htmlBody().contains(QStringLiteral("email.php"))) << draft.htmlBody().toStdString();

    // ripmime finds the recording; ffprobe hears a take at least as long as the phrase.
    const auto parts
        = office_testing::ripped(draftPath, QString::fromStdString((scratch / "ripped").string()));
    QString recording;
    for (const auto& [name, bytes] : parts)
        if (name.endsWith(QLatin1String(".wma")) || name.endsWith(QLatin1String(".mp3")))
            recording = name;
    ASSERT_FALSE(recording.isEmpty());
    const auto probed = testing_support::ffprobe((scratch / "ripped" / recording.toStdString()).string());
    ASSERT_TRUE(probed);
    ASSERT_EQ(probed->exitCode, 0) << probed->errors;
    ASSERT_TRUE(probed->stream("audio"));
    EXPECT_GE(std::stod(probed->formatValue("duration")), phraseSeconds);
}

} // namespace
