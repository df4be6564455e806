/*
 * Runs one sound edit on its own thread and offers the file steps such edits are built from. run()
 * wraps the subclass's Execute in the COM set-up and turns whatever it throws into the error text,
 * so the helpers report failure simply by throwing. An edit typically gets 16-bit PCM from
 * toPcmWav and hands its result to convertInto, which replaces the target only after the converted
 * file has been checked. New working files are guarded by DeleteOnError until they are handed to
 * the caller or no longer needed.
 */
#include "sounds/SoundEditingWorker.h"

#include "common/WorkerCountHook.h"

#include "common/EConvertError.h"
#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/File2.h"
#include "common/RecorderMessages.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/WindowMessageEvent.h"
#include "platform/com/ComRuntime.h"
#include "platform/riff/LittleEndian.h"
#include "sounds/ConversionWait.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/WavEditor.h"

#include <QFile>

namespace tellora {

namespace {

const QString kWavDir = QStringLiteral("Tellora\\Wav");
const QString kWavPrefix = QStringLiteral("wavconv");

// A new working file of the "Tellora\Wav" folder.
IFileInfoPtr newWorkingFile(const QString& extension)
{
    return SystemInfo::getTemporaryFile(kWavDir, kWavPrefix, extension);
}

// Deletes a working file when the scope is left by an error.
class DeleteOnError {
public:
    // Remembers how many exceptions are in flight now, so a guard made while another error is
    // already unwinding reacts only to a new one.
    explicit DeleteOnError(IFileInfoPtr file)
        : fFile(std::move(file))
        , fErrors(std::uncaught_exceptions())
    {
    }
    ~DeleteOnError()
    {
        // Left by a throw, the count is 1 against a remembered 0 and the file goes; on a normal
        // return it is 0 against 0 and the file stays for the caller.
        if (std::uncaught_exceptions() > fErrors && fFile)
            fFile->deleteFile();
    }
    DeleteOnError(const DeleteOnError&) = delete;
    DeleteOnError& operator=(const DeleteOnError&) = delete;

private:
    IFileInfoPtr fFile;
    int fErrors;
};

QString cannotConvert(const IFileInfoPtr& file)
{
    return QStringLiteral("Can not convert ") + file->Name() + QStringLiteral(". Audio format not supported");
}

// A conversion that answered success may still have left a file nobody can play.
void checkComplete(const IFileInfoPtr& file, TAudioFormat format)
{
    if (!file->Exists() || file->Length() == 0)
        throw EInOutError(QStringLiteral("The converted sound %1 is empty").arg(file->FullName()));
    // Only the WAV formats have their header read back; a WMA or MP3 result passes on being there
    // and not empty.
    if (format == tafWav || format == tafAdpcm) {
        WavEditor editor(file);
        editor.readHeader();
    }
}

} // namespace

SoundEditingWorker::SoundEditingWorker(QObject* parent)
    : QThread(parent)
{
    // Connected first, so the count-out runs before the owner's own handlers of the end.
    connect(this, &QThread::finished, this, [this] { fWorkerCount.countOut(); });
}

SoundEditingWorker::~SoundEditingWorker()
{
    // An owner that frees a worker still running waits for it.
    wait();
}

void SoundEditingWorker::run()
{
    const auto countIn = fWorkerCount.countInAtEnd();
    // COM is set up per thread, so the owner's initialisation does not cover this one.
    CoInitialize();
    // An exception leaving run() would end the whole program. Both handlers fall through, so
    // CoUninitialize is reached after a failure too.
    try {
        Execute();
    } catch (const std::exception& e) {
        fErrorMessage = Exception::messageOf(e);
    } catch (...) {
        fErrorMessage = QStringLiteral("Unknown error");
    }
    CoUninitialize();
}

void SoundEditingWorker::postProgress(int kind, int amount) const
{
    // The QPointer is null when no monitor was set or once it has been destroyed; the progress is
    // then dropped and the work goes on.
    if (fProgressMonitor)
        postWindowMessage(fProgressMonitor.data(), WM_WORKER_PROGRESS, kind, amount);
}

void SoundEditingWorker::ensureRecorderClient()
{
    SoundMgr::getInstance().getRecorder();
}

// There is no overall time limit: a file that differs in length at every check is waited for as
// long as it is held. triesPerLengthCheck must not be zero, as it is used as a divisor.
void SoundEditingWorker::waitUntilWritable(const IFileInfoPtr& file, WriteAccessWait wait)
{
    qint64 lastLength = 0;
    for (int failures = 1; file->isInUse(true, false); ++failures) {
        QThread::msleep(static_cast<unsigned long>(wait.tryIntervalMs));
        if (failures % wait.triesPerLengthCheck != 0)
            continue;
        // With the defaults this is reached about every 5 seconds. A length of 4000 at try 50
        // differs from the initial 0 and waiting goes on; still 4000 at try 100, it throws. A file
        // still empty at the first check is given up at once.
        const qint64 length = file->Length();
        if (length == lastLength)
            throw EInOutError(QStringLiteral("File can not be opened for write access."));
        lastLength = length;
    }
}

IFileInfoPtr SoundEditingWorker::workingCopy(const IFileInfoPtr& file)
{
    const IFileInfoPtr copy = newWorkingFile(QStringLiteral(".wav"));
    DeleteOnError cleanUp(copy);
    File2::copy(file->FullName(), copy->FullName(), false);
    return copy;
}

IFileInfoPtr SoundEditingWorker::emptyWorkingWav(const media::WaveFormat& format)
{
    const std::vector<std::uint8_t> fmt = format.toBytes();
    std::vector<std::uint8_t> bytes;
    const auto tag = [&bytes](const char* fourCc) { bytes.insert(bytes.end(), fourCc, fourCc + 4); };
    tag("RIFF");
    // The RIFF size counts what follows it: "WAVE" (4), the fmt header (8), the format bytes and
    // the data header (8). A 16-byte format gives 36, in a file of 44 bytes.
    platform::riff::le::put32(bytes, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8));
    tag("WAVE");
    tag("fmt ");
    platform::riff::le::put32(bytes, static_cast<std::uint32_t>(fmt.size()));
    bytes.insert(bytes.end(), fmt.begin(), fmt.end());
    tag("data");
    platform::riff::le::put32(bytes, 0);

    const IFileInfoPtr file = newWorkingFile(QStringLiteral(".wav"));
    // Declared before the QFile, so on an error the file is closed first and deleted afterwards.
    DeleteOnError cleanUp(file);
    QFile out(file->FullName());
    // QFile buffers what is written, so a full disk may show only in flush, which is why its
    // result counts too.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
            != static_cast<qint64>(bytes.size())
        || !out.flush())
        throw EInOutError(QStringLiteral("Can not write %1").arg(file->FullName()));
    return file;
}

// The result may be file itself, so a caller must compare the two before deleting or editing the
// result as a working file.
IFileInfoPtr SoundEditingWorker::toPcmWav(const IFileInfoPtr& file)
{
    if (!file || !file->Exists())
        throw EInOutError(QStringLiteral("File does not exist: ") + (file ? file->FullName() : QString()));
    IFileInfoPtr pcm = newWorkingFile(QStringLiteral(".wav"));
    postProgress(kTicks, 5);
    DeleteOnError cleanUp(pcm);

    const TAudioFormat format = FormatMgr::getInstance()->extensionToAudioFormat(file);
    // A file that cannot be read ends the run with its reason, which the step shows on its page:
    // the component's failure is not reported a second time.
    const TCoVoiceRecorder::ReportedByCaller reportedByTheStep;
    if (format == tafWma || format == tafMp3) {
        bool decoded = false;
        SoundMgr::getInstance().convertWmaOrMp3ToWav(file, pcm, &decoded);
        if (!decoded)
            throw EConvertError(QStringLiteral("Can not convert %1 into a WAV file").arg(file->FullName()));
        checkComplete(pcm, tafWav);
        return pcm;
    }

    WavEditor editor(file);
    editor.readHeader();
    const media::WaveFormat& wave = editor.WaveFormat();
    if (wave.formatTag == media::WAVE_FORMAT_PCM && wave.bitsPerSample == 16) {
        // The source already fits, so the working file reserved above is not needed; the guard
        // would not remove it on a normal return.
        pcm->deleteFile();
        return file;
    }
    // PCM of another depth, such as 8 or 24 bits, also ends here, because its tag is not ADPCM.
    if (wave.formatTag != media::WAVE_FORMAT_ADPCM)
        throw EConvertError(cannotConvert(file));

    TCoVoiceRecorder* client = SoundMgr::getInstance().getRecorder();
    if (!client)
        throw EConvertError(
            QStringLiteral("Can not convert %1: the recorder is not available").arg(file->FullName()));
    // The component takes one conversion at a time.
    if (auto* formats = dynamic_cast<FormatMgr*>(FormatMgr::getInstance().get()))
        formats->waitForPendingConversion();
    const ConversionWait conversion(*client, file, pcm);
    // The wait is entered only if the conversion could be started; either failure throws, and the
    // guard then removes pcm.
    if (!client->convert2pcm(file, pcm) || !conversion.wait())
        throw EConvertError(QStringLiteral("Can not convert %1 into a PCM WAV file").arg(file->FullName()));
    checkComplete(pcm, tafWav);
    return pcm;
}

void SoundEditingWorker::convertInto(const IFileInfoPtr& src, const IFileInfoPtr& target, TAudioFormat format,
    const std::optional<FileStamp>& readAs)
{
    const IFileInfoPtr converted = newWorkingFile(target->Extension());
    DeleteOnError cleanUp(converted);
    // A result that cannot be written ends the run with its reason, which the step shows on its
    // page: the component's failure is not reported a second time.
    const TCoVoiceRecorder::ReportedByCaller reportedByTheStep;
    if (!FormatMgr::getInstance()->convertWav(src, converted, format)) {
        const QString why = reportedByTheStep.failureText();
        throw EConvertError(
            QStringLiteral("The sound could not be converted into %1; the file was left as it was.")
                .arg(target->FullName())
            + (why.isEmpty() ? QString() : QLatin1Char(' ') + why));
    }
    // Comes before the check and the copy, so that neither works on a WMA file that is still held
    // open.
    if (format == tafWma)
        waitUntilWritable(converted);
    checkComplete(converted, format);
    // Compared after the conversion, right before the copy, so a change made while the conversion
    // ran is noticed as well.
    if (readAs && FileStamp::of(target->FullName()) != *readAs)
        throw EInOutError(changedSinceReadText(target));
    File2::copy(converted->FullName(), target->FullName(), false);
    // The guard acts on errors only, so the successful path has to delete the working file itself.
    converted->deleteFile();
}

QString SoundEditingWorker::changedSinceReadText(const IFileInfoPtr& file)
{
    return translate("%1 was changed by another program after it was read for this edit, so it was not "
                     "replaced: it keeps what the other program wrote.")
        .arg(file->FullName());
}

} // namespace tellora
