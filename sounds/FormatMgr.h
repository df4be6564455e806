#pragma once

#include "sounds/ConversionWait.h"
#include "sounds/IFormatMgr.h"
#include "sounds/SoundsExport.h"

#include <mutex>
#include <optional>

namespace tellora {

class TCoVoiceRecorder;

// The process's format manager. Its conversions run in the recorder component one at a time:
// a conversion waits for the one before it, also for a take's conversion that
// writeDestinationFile started and left running.
class TELLORA_SOUNDS_EXPORT FormatMgr : public IFormatMgr {
public:
    static IFormatMgrPtr getInstance();

    // "mso_word" and "mso_excel" (case counts) store WMA; every other purpose the format
    // preferred in the settings (MP3 when none is stored).
    TAudioFormat getDestinationFormat(const QString& context) override;
    void initializeFormatInfo(const ISoundTrackPtr& sound, TAudioFormat audioFormat) override;
    IFileInfoPtr nextDestinationFileName() override { return nullptr; }
    void writeDestinationFile(const ISoundTrackPtr& sound, const IFileInfoPtr& target) override;
    void convertTake(
        const ISoundTrackPtr& sound, const IFileInfoPtr& audio, const IFileInfoPtr& target) override;
    bool convertWav(const IFileInfoPtr& src, const IFileInfoPtr& target, TAudioFormat targetFormat) override;
    // ".wav" (also a .wav holding ADPCM), ".wma" or ".mp3", the extension cut to four
    // characters: a.wave is WAV.
    TAudioFormat extensionToAudioFormat(const IFileInfoPtr& f) override;
    // ".wma", ".mp3", ".wav" for both WAV formats; ".mp3" for anything else.
    QString audioFormatToExtension(TAudioFormat format) override;
    QString audioFormatToZavExtension(TAudioFormat format) override;
    IFileInfoPtr asPcm(const ISoundTrackPtr& sound) override;

    // Waits for the conversion writeDestinationFile left running; true when it wrote its file
    // or none was running.
    bool waitForPendingConversion();

private:
    // Whether the conversion of src into target in format has finished well; with wait false,
    // a conversion that the component runs on its own thread is left running as fPending.
    bool convertLocked(const IFileInfoPtr& src, const IFileInfoPtr& target, TAudioFormat format, bool wait);
    bool waitForPendingLocked();
    // Starts an asynchronous conversion with start(client) and waits for it or keeps it pending.
    template <class Start>
    bool runAsync(TCoVoiceRecorder& client, const IFileInfoPtr& src, const IFileInfoPtr& target, bool wait,
        Start start);

    // Recursive: the component may end a conversion inside the call that started it (MP3 is
    // encoded within wav2mp3), and its rsIdle reaches the manager on this thread, which then
    // waits for the pending conversion; a plain mutex would deadlock the take's own thread.
    std::recursive_mutex fConversionLock;
    std::optional<ConversionWait> fPending;
};

} // namespace tellora
