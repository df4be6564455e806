// A voice comment made as a user makes one: the office program with the registered add-in and
// the real recorder component, whose file-backed microphone speaks a phrase. The script selects
// the words, opens the recorder window, records, stops, saves and quits; LibreOffice and ffprobe
// read what was saved.
#include "addin/CommentWrapper.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "common/FileInfo.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/LibreOfficeRun.h"
#include "platform/office/om/WordApplication.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/FreshHivesTest.h"
#include "testing/RealRecorder.h"
#include "testing/SpokenPhrases.h"
#include "testing/TestEnvironment.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace tellora;
using platform::com::ComPtr;
using testing_support::runProgram;

// On a real display the picture is the whole screen, with the recorder window over the
// document; offscreen it is the office program's window.
#ifdef TELLORA_X11_RUN
constexpr char kScreenshot[] = "OfficeHostVoiceComment_x11";
constexpr char kGrab[] = "grab-screen";
#else
constexpr char kScreenshot[] = "OfficeHostVoiceComment";
constexpr char kGrab[] = "grab";
#endif

// "annual report" in report.docx: the heading and its paragraph end come first.
constexpr int kPhraseStart = 22;
constexpr int kPhraseEnd = 35;

class OfficeHostVoiceCommentTest : public testing_support::FreshHivesTest {
protected:
    void SetUp() override
    {
        FreshHivesTest::SetUp();
        scratch = testing_support::TestEnvironment::makeScratchDir("voice-comment");
        ASSERT_EQ(testing_support::registerRealRecorder().exitCode, 0);
        ASSERT_EQ(runProgram({ ZAVREGSVR_PATH, ZAVFORMSO_PATH }).exitCode, 0);
    }
    void TearDown() override { ::unsetenv("TELLORA_CAPTURE_FILE"); }

    // The microphone speaks "annual report" at the given rate (the recorder's WAV takes are
    // 22050 Hz mono; another rate is refused by the file-backed device).
    double speakPhrase(unsigned rate)
    {
        const auto spoken = testing_support::makeSpokenRecording(
            scratch / ("phrase" + std::to_string(rate) + ".wav"), { "annual report" }, 1.0, rate);
        ::setenv("TELLORA_CAPTURE_FILE", spoken.file.c_str(), 1);
        return spoken.phrases.at(0).end - spoken.phrases.at(0).start;
    }

    // Selects the phrase, opens the recorder window over it and presses Record; the lines
    // given follow.
    testing_support::ProgramOutput runHost(const QString& document, const std::string& afterRecord)
    {
        const fs::path script = scratch / "script.txt";
        std::ofstream(script) << "wait " << addin::kRibbonZavButton << " 10000\n"
                              << "select " << kPhraseStart << ' ' << kPhraseEnd << '\n'
                              << "click " << addin::kRibbonZavButton << "\n"
                              << "wait btnRecord 10000\npause 1000\npress btnRecord\n"
                              << afterRecord << "quit\n";
        return runProgram({ OFFICE_HOST_PATH, document.toStdString(), "--script", script.string() },
            std::chrono::seconds(90));
    }

    fs::path scratch;
};

} // namespace

TEST_F(OfficeHostVoiceCommentTest, ARecordedCommentCarriesThePhraseUnderItsWords)
{
    const double phraseSeconds = speakPhrase(22050);
    const QString document = office_testing::copyOfReport("voice");
    fs::create_directories(TELLORA_SCREENSHOT_DIR);
    const int recordMs = static_cast<int>(phraseSeconds * 1000) + 2500;
    const auto out = runHost(document,
        "pause " + std::to_string(recordMs) + "\npress btnStop\npause 3000\n" + kGrab + " "
            + TELLORA_SCREENSHOT_DIR + "/" + kScreenshot + ".png\nsave\n");
    ASSERT_EQ(out.exitCode, 0) << out.err;

    // LibreOffice finds one annotation, "Tellora", on the words.
    const fs::path exported = scratch / "exported";
    fs::create_directories(exported);
    office_testing::convertAll("fodt", { document }, exported);
    const QString flat = office_testing::readText(
        exported / (QFileInfo(document).completeBaseName().toStdString() + ".fodt"));
    EXPECT_EQ(flat.count(QStringLiteral("<office:annotation ")), 1) << flat.toStdString();
    const QRegularExpression annotated(
        QStringLiteral("<office:annotation "
                       "office:name=\"([^\"]+)\".*?<text:p[^>]*>Tellora</text:p>.*?</office:annotation>"
                       "(.*?)<office:annotation-end office:name=\"\\1\"/>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = annotated.match(flat);
    ASSERT_TRUE(match.hasMatch()) << flat.toStdString();
    EXPECT_EQ(match.captured(2).remove(QRegularExpression(QStringLiteral("<[^>]*>"))),
        QStringLiteral("annual report"));

    // The audio joined from the comment's fields is a WMA of the take, titled with the words.
    SoundTrackFactory factory;
    const auto word = std::make_shared<platform::office::WordDocument>(document);
    const ComPtr<platform::office::WordApplication> application
        = platform::com::makeComObject<platform::office::WordApplication>(nullptr);
    application->setDocument(word);
    ComPtr<IWordDocument> active;
    ASSERT_EQ(application->get_ActiveDocument(active.put()), S_OK);
    ComPtr<IWordSelection> selection;
    ASSERT_EQ(application->get_Selection(selection.put()), S_OK);
    selection->put_Start(0);
    selection->put_End(0);
    ComPtr<IWordRange> start;
    ASSERT_EQ(selection->get_Range(start.put()), S_OK);
    const auto comment
        = addin::CommentWrapper::findComment(active.get(), start.get(), addin::skipForward, &factory);
    ASSERT_TRUE(comment);
    ASSERT_TRUE(comment->Sound());
    EXPECT_EQ(comment->title(), QStringLiteral("annual report"));
    const auto probed
        = testing_support::ffprobe(comment->Sound()->getClassification()->FullName().toStdString());
    ASSERT_TRUE(probed);
    ASSERT_EQ(probed->exitCode, 0) << probed->errors;
    EXPECT_EQ(probed->formatValue("format_name"), "asf");
    ASSERT_TRUE(probed->stream("audio"));
    EXPECT_EQ(probed->stream("audio")->at("codec_name"), "wmav2");
    EXPECT_GE(std::stod(probed->formatValue("duration")), phraseSeconds);
    EXPECT_EQ(probed->formatValue("TAG:title"), "annual report");
}

// A microphone the take cannot use makes the recorder refuse the take with an error on the
// screen; the office program quit meanwhile ends normally.
TEST_F(OfficeHostVoiceCommentTest, QuittingWhileARecorderErrorIsShownEndsNormally)
{
    speakPhrase(44100);
    const QString document = office_testing::copyOfReport("refused");
    const auto out = runHost(document, "pause 3000\n");
    EXPECT_EQ(out.exitCode, 0) << out.err;
    EXPECT_EQ(out.err.find("corrupted"), std::string::npos) << out.err;
}
