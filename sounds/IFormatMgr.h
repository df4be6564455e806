#pragma once

#include "common/IFileInfo.h"
#include "common/TAudioFormat.h"
#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <memory>

namespace tellora {

class IFormatMgr;
using IFormatMgrPtr = std::shared_ptr<IFormatMgr>;

// Which format new sounds are stored in, extensions of formats, and the conversions between a
// PCM working WAV and the stored formats through the recorder component.
class TELLORA_SOUNDS_EXPORT IFormatMgr {
public:
    virtual ~IFormatMgr() = default;

    // For the purposes "default", "email", "foto", "mso_word" and "mso_excel".
    virtual TAudioFormat getDestinationFormat(const QString& context) = 0;
    // Sets the sound's format info for a target format. Throws Exception for an unknown one.
    virtual void initializeFormatInfo(const ISoundTrackPtr& sound, TAudioFormat audioFormat) = 0;
    // Always null.
    virtual IFileInfoPtr nextDestinationFileName() = 0;
    // Has the component convert the sound's working WAV into the format of its stored file (a .wav
    // as ADPCM), written into target (null: the stored file itself; a take's conversion writes into
    // a file of the take's place, which goes where the sound belongs once it is whole). Returns
    // once the conversion has started; it ends on its own (the component reports rsIdle).
    virtual void writeDestinationFile(const ISoundTrackPtr& sound, const IFileInfoPtr& target) = 0;
    // A take's conversion: the PCM at audio (the take's own file, opened through the descriptor
    // the take holds, whatever bears its name) into target, in the format of the sound's stored
    // file, as writeDestinationFile converts the sound's working WAV.
    virtual void convertTake(
        const ISoundTrackPtr& sound, const IFileInfoPtr& audio, const IFileInfoPtr& target)
        = 0;
    // Converts a PCM WAV file into target in the format given and returns once that is done:
    // true when target holds the result, false when the component failed or took longer than a
    // time scaled to the source's length. Throws Exception for an unknown format.
    virtual bool convertWav(const IFileInfoPtr& src, const IFileInfoPtr& target, TAudioFormat targetFormat)
        = 0;
    // By the last extension, ignoring case. Throws Exception "Audio format not supported: ".
    virtual TAudioFormat extensionToAudioFormat(const IFileInfoPtr& f) = 0;
    virtual QString audioFormatToExtension(TAudioFormat format) = 0;
    virtual QString audioFormatToZavExtension(TAudioFormat format) = 0;
    // A PCM WAV file of the sound, complete when returned: its own file, its working WAV or a
    // new "wavconv" file that belongs to the caller. Null when there is nothing to convert or
    // the conversion failed.
    virtual IFileInfoPtr asPcm(const ISoundTrackPtr& sound) = 0;
};

} // namespace tellora
