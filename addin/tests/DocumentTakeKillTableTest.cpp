// The kill rows of a take into an office document: the word processor's take, recorded through
// the real recorder component as a voice comment, or the mail program's, attached to a draft, is
// ended by Stop and the document or mail is saved; the program (the test helper
// document_take_child) is killed right after each file-system step from Stop to the journal
// letting go of the take, as a power loss ends it, and the next start runs. After each kill and
// start: the take is never lost (in the document, its sound whole, or else whole in the voice
// folder, once); the document is the user's file as it was, byte for byte, or whole with the take,
// every entry readable (unzip and xmllint; ripmime for a mail), never torn; nothing is left hidden in
// the voice folder, nor beside the document but an abandoned working file of its own save, which its
// next save clears; a file the take did not make is as it was; no record is left; a further start
// puts in nothing. Each road's steps, the document's save's among them, run in shards (CaseShards).
#include "sounds/tests/RealTakeFixture.h"

#include "sounds/tests/KilledChild.h"

#include "addin/CommentWrapper.h"
#include "addin/WordStore.h"
#include "common/AppProps.h"
#include "platform/files/InProgressFile.h"
#include "platform/office/docx/WordDocument.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/om/WordApplication.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/CaseShards.h"
#include "testing/ExternalProgram.h"
#include "testing/FolderNames.h"

#include <QDir>
#include <QProcess>

#include <QFile>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace sound_takes;
using namespace tellora::addin;
using platform::com::ComPtr;

const QString kDocumentTakeChild = QStringLiteral(TELLORA_DOCUMENT_TAKE_CHILD);

struct DocumentRoad {
    const char* name;
    TRecorderMode mode;
    // A voice comment of a word-processor document, or an attachment of a mail draft.
    bool mail = false;
};

// The office programs record WAV unless their options choose the WMA writer.
const DocumentRoad kDocumentRoads[] = {
    { "DocumentWav", rmWav },
    { "DocumentWmaWriter", rmWma },
    { "MailDraftWav", rmWav, true },
    { "MailDraftWmaWriter", rmWma, true },
};

// The length of the sound of the document's one voice comment, as ffprobe (sox for a WAV) reads
// it once the comment's Base64 fields are read back into a file; -1 when the document holds no
// such comment.
double commentSecondsIn(const QString& path)
{
    const auto document = std::make_shared<platform::office::WordDocument>(path);
    const auto host = platform::com::makeComObject<platform::office::WordApplication>(nullptr);
    host->setDocument(document);
    ComPtr<IWordDocument> active;
    ComPtr<IWordSelection> selection;
    ComPtr<IWordRange> range;
    if (FAILED(host->get_ActiveDocument(active.put())) || FAILED(host->get_Selection(selection.put())))
        return -1;
    selection->put_Start(0);
    selection->put_End(0);
    if (FAILED(selection->get_Range(range.put())))
        return -1;
    WordFactory factory { [&] { return static_cast<IOfficeApplication*>(host.get()); } };
    if (document->comments().size() != 1)
        return -1;
    const auto comment = CommentWrapper::findComment(active.get(), range.get(), skipForward, &factory);
    if (!comment || !comment->Sound())
        return -1;
    return secondsIn(comment->Sound()->getClassification());
}

// The length of the longest sound attached to the mail, as ffprobe (sox for a WAV) reads what
// ripmime took out of it; -1 when none is; photo: the draft's photo, which must be there as it was.
double attachedSecondsIn(const QString& path, const QByteArray& photo)
{
    const QString into
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("ripped").string());
    const auto parts = office_testing::ripped(path, into);
    const auto photoPart = parts.find(QStringLiteral("photo.jpg"));
    EXPECT_TRUE(photoPart != parts.end() && photoPart->second == photo) << "the draft's photo changed";
    double longest = -1;
    // Only the parts named as sounds are read (a reader's start costs a fraction of a second of a
    // core): the photo is checked by its bytes above, ripmime's textfile<n> are the mail's text.
    for (const auto& [name, bytes] : parts)
        if (name.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".wma"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
            longest = std::max(longest, secondsIn(FileInfo::create(into + u'/' + name)));
    return longest;
}

// Every entry of the package reads: unzip tests it whole, xmllint reads each XML part.
void expectAWholePackage(const QString& path)
{
    const auto tested = testing_support::runProgram({ "unzip", "-tq", path.toStdString() });
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    for (const std::string& entry : office_testing::entriesOf(path))
        if (entry.ends_with(".xml") || entry.ends_with(".rels")) {
            EXPECT_FALSE(office_testing::canonical(path, entry).empty()) << entry;
        }
}

class DocumentTakeKillTable : public SoundMgrEndToEnd, public ::testing::WithParamInterface<DocumentRoad> {
protected:
    void SetUp() override
    {
        SoundMgrEndToEnd::SetUp();
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    }

    // Runs the child over a fresh voice folder and a fresh copy of the letter until it ends; killAt
    // as the child takes it. The lines it printed.
    QStringList runChild(const QByteArray& killAt, int n)
    {
        QDir(TakeJournal::takesFolder()).removeRecursively();
        voice = testing_support::TestEnvironment::makeScratchDir("voice" + std::to_string(n));
        testing_support::writePcmWav(
            voice / "other.wav", 22050, 1, testing_support::sineSamples(330, 22050, 0.3));
        other_ = testing_support::readFileBytes(voice / "other.wav");
        if (GetParam().mail) {
            const fs::path drafts
                = testing_support::TestEnvironment::makeScratchDir("mailbox" + std::to_string(n)) / "Drafts";
            fs::create_directories(drafts);
            document = QString::fromStdString((drafts / "mail-1.eml").string());
            QFile draft(document);
            EXPECT_TRUE(draft.open(QIODevice::WriteOnly));
            draft.write(office_testing::receivedMail({ { "photo.jpg", photo } }, true));
        } else {
            document = office_testing::copyOfLetter("letter" + std::to_string(n));
        }
        letter_ = office_testing::bytesOf(document);
        const fs::path stop = voice.parent_path() / ("stop" + std::to_string(n));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TELLORA_TAKE_CHILD_KILL_AT"), QString::fromLatin1(killAt));
        child.setProcessEnvironment(env);
        child.start(kDocumentTakeChild,
            { QString::fromStdString(voice.string()), document, GetParam().mode == rmWav ? "wav" : "wma",
                QString::fromStdString(stop.string()) });
        return take_survival::linesUntilEnded(child, [&] { testing_support::writeFileBytes(stop, {}); });
    }

    // The document or mail opened and saved again, as the user's next Save.
    void saveAgain()
    {
        try {
            if (GetParam().mail)
                platform::office::MailMessage(document).save();
            else
                platform::office::WordDocument(document).saveAs(document);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the next save failed: " << error.what();
        }
    }

    // How long the take the document or mail holds plays; -1 when it holds none.
    double secondsHeldBy(const QString& path)
    {
        return GetParam().mail ? attachedSecondsIn(path, photo) : commentSecondsIn(path);
    }

    fs::path voice;
    testing_support::Bytes other_;
    // The document, or the mail draft, and its bytes as they were.
    QString document;
    QByteArray letter_;
    QByteArray photo = office_testing::noise(4000, 7);
};

TEST_P(DocumentTakeKillTable, ATakeKilledAfterEveryStepOfItsEndIsInTheDocumentOrItsFolder)
{
    useMicrophone(GetParam().mode, 4.0);
    const QStringList counted = runChild("count", 0);
    auto [steps, calls] = take_survival::countedSteps(counted);
    ASSERT_GT(steps, 0) << counted.join(u'|').toStdString();
    // Uninterrupted, the take is the document's and the journal let go of it.
    EXPECT_GT(secondsHeldBy(document), 0.9) << counted.join(u'|').toStdString();
    if (testing_support::CaseShards::own() < 0) {
        testing_support::CaseShards::runTheCurrentCase();
        return;
    }
    for (int n = 0; n < steps; ++n) {
        if (!testing_support::CaseShards::runs(n))
            continue;
        SCOPED_TRACE(std::string(GetParam().name) + ", killed after step " + std::to_string(n) + " ("
            + calls[n].toStdString() + ") of " + std::to_string(steps));
        runChild("step:" + QByteArray::number(n), n + 1);
        UnfinishedTakes::recover();
        const fs::path documentFolder = fs::path(document.toStdString()).parent_path();
        const std::string documentName = fs::path(document.toStdString()).filename().string();
        std::vector<fs::path> takes, hidden, besideTheDocument;
        for (const auto& entry : fs::directory_iterator(voice)) {
            const std::string name = entry.path().filename().string();
            if (name != "other.wav")
                (name.front() == '.' ? hidden : takes).push_back(entry.path());
        }
        // The recovery does not know the document: what a save killed in the middle left beside it
        // (a working file of ours, abandoned) waits for the document's next save.
        const std::vector<fs::path> abandonedSaves
            = platform::files::disposableBeside(document.toStdString());
        for (const auto& entry : fs::directory_iterator(documentFolder))
            if (entry.path() != fs::path(document.toStdString())
                && std::find(abandonedSaves.begin(), abandonedSaves.end(), entry.path())
                    == abandonedSaves.end())
                besideTheDocument.push_back(entry.path());
        EXPECT_TRUE(hidden.empty()) << "hidden in the voice folder: " << hidden.front();
        EXPECT_TRUE(besideTheDocument.empty()) << "beside the document: " << besideTheDocument.front();
        EXPECT_EQ(testing_support::readFileBytes(voice / "other.wav"), other_) << "another's file touched";
        const bool asItWas = office_testing::bytesOf(document) == letter_;
        if (!asItWas) {
            if (!GetParam().mail)
                expectAWholePackage(document);
            EXPECT_GT(secondsHeldBy(document), 0.9) << "the document changed without the take whole in it";
        }
        // Not in the document: whole in the voice folder. In it: the start may have put the copy its
        // record kept in as well, never more than once.
        EXPECT_LE(takes.size(), 1u) << "the take, at most once in the voice folder";
        if (asItWas) {
            EXPECT_EQ(takes.size(), 1u) << "the take, neither in the document nor in the voice folder";
        }
        for (const fs::path& take : takes)
            EXPECT_GT(secondsIn(FileInfo::create(QString::fromStdString(take.string()))), 0.9) << take;
        take_survival::expectNoRecordLeftAndNothingPutInAgain();
        // The user saves the document again: nothing is left beside it.
        saveAgain();
        EXPECT_EQ(testing_support::namesIn(documentFolder), std::vector<std::string> { documentName })
            << "beside the document after its next save";
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, DocumentTakeKillTable, ::testing::ValuesIn(kDocumentRoads),
    [](const ::testing::TestParamInfo<DocumentRoad>& info) { return std::string(info.param.name); });

} // namespace
