#pragma once

// The client's view of the recorder component zav-rec: the one creatable class CoVoiceRecorder,
// its interface IVoiceRecorder, the outgoing event interface _IAudioMixEvents, the recorder
// states and modes, and every failure code the component returns.
//
// IVoiceRecorder's virtual table is the contract: its 65 methods stand in this order after
// IUnknown's three, so a client built against this header calls any build of the library.
// Strings cross as BSTR; input strings stay the caller's, output strings belong to the caller,
// who frees them with SysFreeString.

#include <cstdint>

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/IUnknown.h"
#include "platform/com/WinTypes.h"
#include "zavrec/ZavRecErrors.h"

// The component's failure codes (zavrec::ZAVREC_E_...) come with ZavRecErrors.h.

enum TRecorderState : std::int32_t {
    rsIdle = 0, // no recording runs; a conversion that reports completion has finished
    rsInitializing = 1, // prepareToRecord builds the graph (and stays here when that fails)
    rsPaused = 2, // the graph is built and cued; nothing is written
    rsRecording = 3,
    rsStopping = 4,
    rsWavWritten = 5, // a WAV-mode recording has stopped and its file is complete
};

// Recorder modes cross the interface as plain integers; any value other than 0 and 1 acts as 2.
enum TRecorderMode : std::int32_t {
    rmWav = 0,
    rmWmaDubbing = 1,
    rmWma = 2,
};

// clang-format off
// VoiceRecorderLib 1.0; the LIBID is also the server's AppID.
inline constexpr GUID LIBID_VoiceRecorderLib =
    {0x95AD038B, 0xCBAA, 0x4344, {0x97, 0xED, 0x4E, 0x09, 0xC8, 0x2E, 0x20, 0xEE}};
inline constexpr GUID CLSID_CoVoiceRecorder =
    {0x3B4818CA, 0xFE8B, 0x4752, {0x83, 0xF4, 0x4F, 0x05, 0x5E, 0x1C, 0xCE, 0xA7}};
inline constexpr GUID DIID__IAudioMixEvents =
    {0xA82BA1B6, 0x3868, 0x4422, {0xBD, 0xE0, 0xD5, 0x6B, 0x8D, 0x05, 0x02, 0xE9}};
// clang-format on

inline constexpr const char* ProgID_CoVoiceRecorder = "vrec.CoVoiceRecorder.1";
inline constexpr const char* VersionIndependentProgID_CoVoiceRecorder = "vrec.CoVoiceRecorder";

// The events reach a sink advised on the connection point of DIID__IAudioMixEvents as
// Invoke(dispid, arguments); each carries at most one argument.
struct _IAudioMixEvents {
    static constexpr DISPID fireAudioError = 1; // hr (VT_I4): the recording graph failed
    static constexpr DISPID fireVolumeChanged = 2; // value (VT_R8): the boosted, capped level
    static constexpr DISPID fireStateChanged = 3; // newState (VT_INT): a TRecorderState
    static constexpr DISPID firePlaybackCompleted = 4; // none: the main player reached its end
    static constexpr DISPID fireClipPlaybackCompleted = 5; // none: the clip player reached its end
};

// Not dual: the object has no IDispatch, clients call through the table. Times and positions
// in 64-bit values are counts of 100 ns unless a method says otherwise.
class IVoiceRecorder : public IUnknown {
public:
    // clang-format off
    static constexpr IID iid{0x23A051A1, 0x7177, 0x4B0E, {0x80, 0x49, 0xF8, 0x78, 0xFB, 0xE5, 0x3C, 0x4E}};
    // clang-format on

    // Recording
    virtual HRESULT prepareToRecord(BSTR targetFile, std::int32_t recorderMode) = 0;
    virtual HRESULT switchRecorderMode(BSTR targetFile, std::int32_t recorderMode) = 0;
    virtual HRESULT pause() = 0;
    virtual HRESULT resume() = 0;
    virtual HRESULT stop() = 0;
    virtual HRESULT getPosition(double* pdPosition) = 0; // milliseconds
    virtual HRESULT getState(TRecorderState* pRecorderState) = 0;
    virtual HRESULT close() = 0;
    virtual HRESULT setWavFileOriginal(BSTR targetFile) = 0;
    virtual HRESULT setPreprocessorOptions(
        std::int32_t denoise, std::int32_t activeGainControl, std::int32_t targetLevel)
        = 0;
    virtual HRESULT setAppend(std::int32_t bValue) = 0;
    virtual HRESULT put_DubbSource(BSTR value) = 0;
    virtual HRESULT get_DubbSource(BSTR* strDubbSrc) = 0;
    virtual HRESULT put_Profile(BSTR value) = 0;
    virtual HRESULT get_Profile(BSTR* strProfile) = 0;
    virtual HRESULT get_targetFile(BSTR* strTargetFile) = 0;
    virtual HRESULT put_Monitor(std::int32_t value) = 0;
    virtual HRESULT get_Monitor(std::int32_t* bVal) = 0;
    virtual HRESULT put_CaptureDevice(BSTR value) = 0;
    virtual HRESULT get_CaptureDevice(BSTR* strDevice) = 0;
    virtual HRESULT put_DubbFactor(double value) = 0;
    virtual HRESULT get_DubbFactor(double* pDubbFactor) = 0;
    virtual HRESULT put_Loop(std::int32_t value) = 0;
    virtual HRESULT get_Loop(std::int32_t* pValue) = 0;
    virtual HRESULT setAudioBoost(double value) = 0;
    virtual HRESULT getVolume(double* pdVolume) = 0;
    virtual HRESULT getMaxAmplitude(std::int32_t* pAmplitude) = 0;
    virtual HRESULT continueRecordingAt(std::int64_t pos, std::int32_t bStopNow) = 0;
    virtual HRESULT appendWavFileAt(BSTR source, std::int64_t pos) = 0;

    // Conversions. wav2wma, convert2adpcm and convert2pcm answer whether the conversion started:
    // its end comes as fireStateChanged(rsIdle), a failure on the way as fireAudioError and then
    // rsIdle; one that does not start raises no event. The others convert within the call.
    // Without FFmpeg (it cannot be loaded) a conversion that needs it answers ZAVREC_E_FFMPEG_LOAD;
    // wav2mp3 needs only the MP3 encoder.
    virtual HRESULT wma2wav(BSTR wma, BSTR wav) = 0;
    virtual HRESULT wav2wma(BSTR wav, BSTR wma) = 0;
    virtual HRESULT wma2mp3(BSTR wma, BSTR mp3) = 0;
    virtual HRESULT wav2mp3(BSTR wma, BSTR mp3) = 0; // the first argument is the WAV input
    virtual HRESULT convert2adpcm(BSTR src, BSTR target) = 0;
    virtual HRESULT convert2pcm(BSTR src, BSTR target) = 0;
    virtual HRESULT get_Lame(BSTR* pValue) = 0;
    virtual HRESULT put_Lame(BSTR value) = 0;

    // MP3 tags
    virtual HRESULT writeMp3Tags(BSTR filepath, BSTR author, BSTR title, BSTR transcript, BSTR skinUrl) = 0;
    virtual HRESULT readMp3Tags(BSTR mp3File, BSTR* outAuthor, BSTR* outTitle, BSTR* outTranscript,
        BSTR* outSkinUrl, std::uint64_t* pDuration)
        = 0;

    // Segments of the recording
    virtual HRESULT clearSegments() = 0;
    virtual HRESULT addSegment(std::int64_t start, std::int64_t stop) = 0;
    virtual HRESULT getSegmentCount(std::int32_t* count) = 0;
    virtual HRESULT getSegment(std::int32_t pos, std::int64_t* start, std::int64_t* stop) = 0;

    // Main player
    virtual HRESULT initPlayback(BSTR audioFile, std::int32_t autoPlay) = 0;
    virtual HRESULT startPlayback(std::int64_t startPos) = 0;
    virtual HRESULT pausePlayback() = 0;
    virtual HRESULT continuePlaying() = 0;
    virtual HRESULT stopPlayback() = 0;
    virtual HRESULT stopPlaybackAndReleaseFile() = 0;
    virtual HRESULT setPlaybackVolume(std::int32_t value) = 0;
    virtual HRESULT getPlaybackPosition(std::int64_t* pos) = 0;
    virtual HRESULT setPlaybackPosition(std::int64_t pos) = 0;

    // Clip player
    virtual HRESULT clipInitPlayback(BSTR audioFile, std::int32_t autoPlay) = 0;
    virtual HRESULT clipStartPlayback(std::int64_t startPos) = 0;
    virtual HRESULT clipStopPlayback() = 0;
    virtual HRESULT clipSetPlaybackVolume(std::int32_t value) = 0;

    // WMA tags and copies
    virtual HRESULT readWmaTags(BSTR audioFile, BSTR* author, BSTR* title, BSTR* transcript,
        std::uint64_t* pDuration, GUID* pGuid, std::int32_t* pPrivate)
        = 0;
    virtual HRESULT writeWmaTags(
        BSTR audioFile, BSTR author, BSTR title, BSTR transcript, GUID aGuid, std::int32_t IsPrivate)
        = 0;
    virtual HRESULT wmaSplitMerge(BSTR srcFile, BSTR targetFile) = 0;

    // AVI
    virtual HRESULT createAvi(BSTR target, std::int32_t frameLength) = 0;
    // bitmap is a pointer-sized handle: the address of a device-independent bitmap block in the
    // caller's memory, laid out as a packed DIB: a 40-byte BITMAPINFOHEADER, its colour table
    // (biClrUsed entries of four bytes; at 8 bits a pixel or fewer, biClrUsed 0 means the full
    // table of 2^biBitCount entries), then the rows, each padded to four bytes (bottom-up for a
    // positive biHeight, top-down for a negative one); uncompressed (BI_RGB) at 1, 4, 8, 16, 24
    // or 32 bits a pixel. The block stays the caller's and must stay readable, as far as its
    // header says, for the length of the call. duration is in milliseconds.
    virtual HRESULT addAviBitmap(std::uintptr_t bitmap, std::int32_t duration) = 0;
    virtual HRESULT addAviImage(BSTR bmpFile, std::int32_t duration) = 0;
    virtual HRESULT addAviAudio(BSTR filepath, std::int32_t startPos) = 0;
    virtual HRESULT closeAvi() = 0;

    virtual HRESULT test(std::int32_t value) = 0;

protected:
    ~IVoiceRecorder() = default;
};

inline constexpr IID IID_IVoiceRecorder = IVoiceRecorder::iid;
