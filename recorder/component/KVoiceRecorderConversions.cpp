// The conversions of the recorder's interface: WMA and WAV both ways, MP3 through the encoder
// library, ADPCM and PCM, and the copy of a WMA file.
#include "component/KVoiceRecorder.h"

#include <cstdio>

#include "adpcm/AdpcmEncoder.h"
#include "adpcm/PcmEncoder.h"
#include "component/InterfaceArguments.h"
#include "mp3/KLameEncoder.h"
#include "platform/com/Guarded.h"
#include "tags/Mp3TagEditor.h"
#include "wma/Wav2Wma.h"
#include "wma/Wma2Wav.h"
#include "wma/WmaCopier.h"
#include "wma/WmaResults.h"

namespace zavrec {

using platform::com::callGuarded;
using namespace interface_arguments;

namespace {

// The component's trace on standard output; nothing reads it but a person debugging.
void trace(const std::string& line)
{
    wma::trace(line);
}

std::string hex(ResultCode code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

} // namespace

std::u16string KVoiceRecorder::lamePath() const
{
    std::lock_guard lock(fLock);
    return fLame;
}

HRESULT KVoiceRecorder::wma2wav(BSTR wma, BSTR wav)
{
    return callGuarded([&] {
        const ResultCode result = zavrec::wma2wav(pathOf(wma), pathOf(wav));
        if (result != 0)
            trace("wma2wav: " + platform::com::bstrToUtf8(wma) + " failed with " + hex(result));
        return result;
    });
}

// Answers whether the conversion started; its end comes as rsIdle from the converter's thread,
// a failure on the way as fireAudioError and then rsIdle.
HRESULT KVoiceRecorder::wav2wma(BSTR wav, BSTR wma)
{
    return callGuarded([&] {
        const std::filesystem::path source = pathOf(wav);
        const std::filesystem::path target = pathOf(wma);
        Wav2Wma* converter = nullptr;
        std::filesystem::path profile;
        {
            std::lock_guard lock(fLock);
            if (!fWav2Wma)
                fWav2Wma = std::make_unique<Wav2Wma>(this);
            converter = fWav2Wma.get();
            profile = pathOf(fProfile);
        }
        // Outside the lock: the conversion may end, and report, before convert returns.
        return converter->convert(source, target, profile);
    });
}

HRESULT KVoiceRecorder::wma2mp3(BSTR wma, BSTR mp3)
{
    return callGuarded([&] {
        KLameEncoder encoder(pathOf(lamePath()));
        const ResultCode result = encoder.wma2mp3(pathOf(wma), pathOf(mp3),
            [](const std::filesystem::path& source, const std::filesystem::path& target) {
                // A tag that cannot be carried over does not undo a finished MP3.
                const tags::TagResult copied = tags::Mp3TagEditor::copyWmaTagsToMp3(source, target);
                if (!tags::tagSucceeded(copied))
                    trace(
                        "wma2mp3: the tags of " + source.string() + " were not copied (" + hex(copied) + ")");
            });
        if (result != 0)
            trace("wma2mp3: " + encoder.errorText());
        return result;
    });
}

// While a recording graph is built (cued or running), the state belongs to that recording: an
// MP3 made meanwhile must not tell the client the recording is over. After a WAV recording
// (rsWavWritten) the graph is stopped, and the finished MP3 brings the recorder back to rsIdle.
HRESULT KVoiceRecorder::wav2mp3(BSTR wma, BSTR mp3)
{
    return callGuarded([&] {
        KLameEncoder encoder(pathOf(lamePath()));
        const bool recording = fGraph->state() != RecordingGraphState::Stopped;
        const ResultCode result
            = encoder.wav2mp3(pathOf(wma), pathOf(mp3), recording, [this]() -> ResultCode {
                  // The MP3 is written: a sink that fails its state event must not make it look failed.
                  setState(rsIdle);
                  return S_OK;
              });
        if (result != 0)
            trace("wav2mp3: " + encoder.errorText());
        return result;
    });
}

// Both answer whether the conversion started; its end comes as rsIdle from the converter
// graph's event thread, a failure on the way as fireAudioError and then rsIdle.
HRESULT KVoiceRecorder::convert2adpcm(BSTR src, BSTR target)
{
    return callGuarded([&] {
        dshow::AdpcmEncoder* encoder = nullptr;
        {
            std::lock_guard lock(fLock);
            if (!fAdpcmEncoder)
                fAdpcmEncoder = std::make_unique<dshow::AdpcmEncoder>(this);
            encoder = fAdpcmEncoder.get();
        }
        // Outside the lock: the conversion may end, and report, before encode returns.
        return encoder->encode(pathOf(src), pathOf(target));
    });
}

HRESULT KVoiceRecorder::convert2pcm(BSTR src, BSTR target)
{
    return callGuarded([&] {
        dshow::PcmEncoder* encoder = nullptr;
        {
            std::lock_guard lock(fLock);
            if (!fPcmEncoder)
                fPcmEncoder = std::make_unique<dshow::PcmEncoder>(this);
            encoder = fPcmEncoder.get();
        }
        return encoder->encode(pathOf(src), pathOf(target));
    });
}

HRESULT KVoiceRecorder::get_Lame(BSTR* pValue)
{
    if (!pValue)
        return E_POINTER;
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        *pValue = allocCopy(fLame);
        return S_OK;
    });
}

HRESULT KVoiceRecorder::put_Lame(BSTR value)
{
    return callGuarded([&] {
        std::lock_guard lock(fLock);
        fLame = textOf(value);
        return S_OK;
    });
}

// A failed copy is reported through the result only: the component runs without a screen
// and inside other programs, where a message box would block the caller's thread. The recorder's
// segment list is not handed over: the copy keeps the whole file.
HRESULT KVoiceRecorder::wmaSplitMerge(BSTR srcFile, BSTR targetFile)
{
    return callGuarded([&] {
        WmaCopier copier;
        const ResultCode result = copier.copy(pathOf(srcFile), pathOf(targetFile));
        if (result != 0)
            trace("wmaSplitMerge: " + platform::com::bstrToUtf8(srcFile) + " was not copied (" + hex(result)
                + ")");
        return result;
    });
}

} // namespace zavrec
