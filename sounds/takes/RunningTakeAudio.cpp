// A take's audio after Stop: its conversion into the stored format, the audio it holds (read
// through the file the take holds), the PCM kept when a conversion fails, and the WMA the recorder
// writes in the WMA modes.
#include "sounds/takes/RunningTake.h"

#include "common/AppProps.h"
#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/Path.h"
#include "common/PosixFiles.h"
#include "common/SharedCodeVariant.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "platform/files/FileCalls.h"
#include "platform/files/HandedFiles.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/AsfHeaderInfo.h"
#include "sounds/FormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/ISoundStore.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundUtils.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/takes/HiddenTakes.h"
#include "sounds/takes/PcmTakeCopy.h"
#include "sounds/takes/RunningTakeFiles.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakePublication.h"
#include "sounds/takes/TakeRecord.h"
#include "sounds/takes/TakeRoom.h"
#include "sounds/takes/WmaTakeMend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

using running_take::hasSound;
using running_take::stemOf;

RunningTake::Converting RunningTake::convert(const ISoundTrackPtr& sound, bool placeIsFull)
{
    if (!sound)
        return Converting::Failed;
    if (!captured(sound)) {
        sound->setOriginal(nullptr);
        return Converting::Failed;
    }
    const IFileInfoPtr audio = heldAudio(sound);
    sound->setDuration(wavFileSeconds(audio));
    if (sound->getDuration() <= 0.001)
        return Converting::NoSound;
    const IFileInfoPtr target = conversionTarget(sound, placeIsFull);
    if (!target)
        return Converting::Failed;
    fConverting = true;
    FormatMgr::getInstance()->convertTake(sound, audio, target);
    return Converting::Started;
}

IFileInfoPtr RunningTake::heldAudio(const ISoundTrackPtr& sound) const
{
    if (fCapture.isHeld())
        return FileInfo::create(fCapture.throughHold());
    return sound ? sound->getOriginal() : nullptr;
}

IFileInfoPtr RunningTake::keptAudio(const IFileInfoPtr& file)
{
    const bool heldOnce = file
        && (file->FullName() == fCapture.path()
            || (fCompressed && file->FullName() == fCompressed->FullName()));
    if (!heldOnce || !fCapture.isHeld() || fCapture.isNamedBy(file->FullName()))
        return file;
    qCInfo(lcSoundMgr) << "the take's file" << fCapture.path()
                       << "no longer bears its name; what waits for the next start is copied from the file "
                          "the take holds open";
    QString why;
    const IFileInfoPtr copy = copyOfHeld(fCapture, stemOf(file->Name()), file->Extension(), why);
    if (!copy) {
        qCWarning(lcSoundMgr) << "the take's audio cannot be copied from its open file:" << why;
        return file;
    }
    return copy;
}

IFileInfoPtr RunningTake::conversionTarget(const ISoundTrackPtr& sound, bool placeIsFull)
{
    const IFileInfoPtr stored = sound ? sound->getClassification() : nullptr;
    if (!stored)
        return nullptr;
    if (!fConverted) {
        try {
            // Made through the file calls' seam, as every file of the take's end is, and closed:
            // the conversion writes it by its name.
            int made = -1;
            fConverted = newFile(stemOf(stored->Name()), stored->Extension(), placeIsFull, &made);
            if (made >= 0)
                ::close(made);
        } catch (const std::exception& ex) {
            qCWarning(lcSoundMgr) << "no file for the converted take in its place:" << ex.what();
            return nullptr;
        }
    }
    return fConverted;
}

IFileInfoPtr RunningTake::compressedTake(bool& cutShort, bool& whole, bool& throughHold, QString& why)
{
    cutShort = false;
    whole = true;
    throughHold = false;
    // A take shorter than the window's first look at it was made and finished meanwhile.
    holdMadeCapture();
    // Held until the take is stored or waits for the next start, as every take's file is.
    const HeldCapture& held = fCapture;
    // A writer whose file the take never saw before its end leaves nothing else to go by than the
    // file it finished under its name.
    if (fCompressed && !held.hasHeld() && hasSound(fCompressed))
        return fCompressed;
    if (!held.isHeld()) {
        why = translate("the recording was not written");
        return nullptr;
    }
    // From Stop on, the take's WMA is read only through the file the take holds, never by the
    // writer's name: another file may bear that name by now, or come to bear it at any moment until
    // the take is stored (an older copy a sync tool puts back).
    const QString stem = fDestination ? stemOf(fDestination->Name()) : QStringLiteral("take");
    if (writerFinished(held.throughHold())) {
        // What is tagged and stored is a copy of it the take makes in its place: in its record, or
        // hidden beside its name as a file of the take's own (an ASF file by its extension, which
        // the writer's file has taken: a start after a kill finds the two as one take). Where the
        // place cannot take the copy (its disk is full), its bytes are stored through the held
        // file, and its tags written once it has its name.
        const QString extension = fRecord ? QStringLiteral(".wma") : QStringLiteral(".asf");
        if (const IFileInfoPtr copy = copyOfHeld(held, stem, extension, why, false))
            return copy;
        qCWarning(lcSoundMgr) << "the take's place cannot take a copy of its WMA:" << why;
        throughHold = true;
        return fCompressed;
    }
    // The writer never finished it (a kill, a full disk): what the held file holds is the take,
    // made whole.
    qCInfo(lcSoundMgr) << "the take's WMA is mended from the file the take holds open:" << held.path();
    const IFileInfoPtr part = copyOfHeld(held, stem + QStringLiteral(".part"), QStringLiteral(".wma"), why);
    if (!part)
        return nullptr;
    IFileInfoPtr mended;
    try {
        // Mended where the part is.
        mended = newFile(stem, QStringLiteral(".wma"), !(fRecord && fRecord->holds(part)));
    } catch (const std::exception& ex) {
        why = QString::fromLocal8Bit(ex.what());
        whole = false;
        return part;
    }
    cutShort = true;
    if (!writeWmaTake(part->FullName(), mended->FullName(), QString(), &why)) {
        mended->deleteFile();
        // The part as it is waits for a start with room to mend it.
        whole = false;
        return part;
    }
    part->deleteFile();
    return mended;
}

bool RunningTake::writerFinished(const QString& wma)
{
    const QByteArray native = QFile::encodeName(wma);
    const auto header = platform::wmf::readAsfHeaderInfo(native.toStdString());
    return header && header->fileSize > 0
        && header->fileSize == static_cast<std::uint64_t>(QFileInfo(wma).size());
}

} // namespace tellora
