#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "filters/IFileSinkFilter.h"
#include "filters/IWavWriter.h"
#include "filters/PreprocessorSettings.h"
#include "filters/SpeexPreprocessor.h"
#include "filters/WavDataFile.h"
#include "platform/media/BaseRenderer.h"
#include "platform/media/WaveFormat.h"

namespace zavrec {

// The renderer that writes every WAV file of the component: recordings (optionally with an
// unprocessed copy of the captured samples) and the conversions' outputs. Accepts mono audio
// at 16000 or 22050 Hz in any encoding; gain and speech preprocessing apply to 16-bit PCM.
//
// Every end of streaming (a pause as well as a stop) completes the file's sizes and closes it;
// the next start reopens it and continues after its audio. A failure at the start of streaming
// (a file that cannot be opened, a file to append to that is refused) is posted as
// EC_ERRORABORT with its code and the samples of that run are not written; a refused file is
// left exactly as it was for the rest of the recording. A failed write posts EC_ERRORABORT
// too, after completing the file with what it holds, so a full disk ends the recording with
// the audio written so far kept. So does the largest size of a WAV file (4 GiB): the samples that
// still fit are written, in the file and in its unprocessed copy alike, and the recording ends
// with kResultFileTooLarge.
class CWavWriter final : public media::BaseRenderer, public IWavWriter, public IFileSinkFilter {
public:
    static constexpr const char* kFilterName = "WavWriter";
    // Names of this many UTF-16 units or more are refused.
    static constexpr std::size_t kMaxPath = 260;

    // largestFile: the size neither file grows past (WavDataFile::kLargestFile but in tests).
    explicit CWavWriter(std::int64_t largestFile = WavDataFile::kLargestFile);
    // Completes the headers of files still open.
    ~CWavWriter() override;

    // E_OUTOFMEMORY when the filter cannot be made.
    static media::HRESULT CreateInstance(std::shared_ptr<CWavWriter>& result);

    // IFileSinkFilter
    media::HRESULT SetFileName(const std::u16string& path, const media::MediaType* type) override;
    media::HRESULT GetCurFile(std::u16string& path, media::MediaType* type) override;

    // IWavWriter
    media::HRESULT continueRecordingAt(std::int64_t position, bool stopNow) override;
    void notifyPause() override { }
    void closeFiles() override;
    void setAudioBoost(double gain) override;
    void setPreprocessorOptions(bool denoise, bool agc, std::int32_t targetLevel) override;
    media::HRESULT setWavFileOriginal(const std::u16string& path) override;
    void setVolumeMetter(IVolumeMetter* meter) override;
    std::int32_t setAppend(std::int32_t flag) override;
    media::HRESULT appendWavFileAt(const std::u16string& source, std::int64_t position) override;
    double getPosition() override;

protected:
    media::HRESULT checkMediaType(const media::MediaType& type) override;
    media::HRESULT doRenderSample(const media::SamplePtr& sample) override;
    media::HRESULT onStartStreaming() override;
    media::HRESULT onStopStreaming() override;
    bool followsClock() const override { return false; }

private:
    media::HRESULT startStreamingLocked();
    // Opens whichever file is not open yet. A copy that cannot be opened is reported through
    // copyResult; the target's failure is the result.
    media::HRESULT openFilesLocked(media::HRESULT& copyResult);
    // Reads the file to append to and places the target after its audio; S_FALSE when the file
    // holds no header yet and is to be written anew.
    media::HRESULT continueExistingLocked();
    media::HRESULT completeAndCloseLocked();
    void ensurePreprocessorLocked();
    bool preprocessorRunsLocked() const;
    media::HRESULT writeSamplesLocked(std::span<const std::uint8_t> data);
    // Writes the samples waiting for a whole preprocessor frame, as far as they go.
    media::HRESULT flushBlockLocked();
    // Writes raw samples to the copy and the processed ones to the target.
    media::HRESULT writeBothLocked(
        std::span<const std::uint8_t> raw, std::span<const std::uint8_t> processed);
    void applyGainLocked(std::span<std::int16_t> samples) const;
    double millisecondsOf(std::uint32_t bytes) const;
    bool is16BitPcmLocked() const;

    mutable std::mutex fMutex;
    bool fAppend = true;
    std::u16string fTargetName;
    std::u16string fCopyName;
    WavDataFile fTarget;
    WavDataFile fCopy;
    // Audio that was in the target before this recording; the copy holds only what follows.
    std::uint32_t fAppendedBytes = 0;

    media::WaveFormat fFormat;
    std::vector<std::uint8_t> fFormatBlock;

    double fGain = 1.0;
    IVolumeMetter* fMeter = nullptr;

    PreprocessorSettings fSettings;
    bool fPreprocessorWanted = false;
    bool fSettingsChanged = false;
    std::unique_ptr<SpeexPreprocessor> fPreprocessor;
    std::vector<std::int16_t> fBlock;
    std::size_t fBlockFill = 0;

    // The file to append to was refused: nothing touches it for the rest of the recording.
    bool fRefused = false;
    // This run's start failed: its samples are not written.
    bool fDropping = false;

    std::vector<std::int16_t> fScratch;
    std::vector<std::uint8_t> fRawOut;
    std::vector<std::uint8_t> fProcessedOut;
};

} // namespace zavrec
