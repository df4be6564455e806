/*
 * Checks the binary layout of IVoiceRecorder by calling through its virtual table pointer instead
 * of by name. The fake's overrides carry hand-written numbers, and a list of captureless lambdas
 * pairs the same numbers with the methods' signatures, so a call by slot index shows which method
 * really sits there. One test walks the whole list in order; the other sends a wide integer
 * through a single slot and compares what arrives. Both rely on an ABI where the object begins
 * with its table pointer and a member function takes the object as an ordinary first argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "zavrec/VoiceRecorder.h"

// IVoiceRecorder's table is the contract with clients built elsewhere: slot 3 + n - 1 must be
// method n of the published order. The fake answers each call with its method's number, and the
// test calls every slot through the raw table, as a client compiled against another build would.

namespace {

// Lives on the stack in both tests, so AddRef and Release answer a fixed 1 and nothing is ever
// deleted. IVoiceRecorder is its only base, which lets the raw calls treat a pointer to that base
// as the start of the whole object.
class NumberedRecorder final : public IVoiceRecorder {
public:
    // The slot test sets this back to 0 before each call. No method is numbered 0, so a value left
    // by the previous row cannot pass for a fresh hit.
    int lastCalled = 0;
    // Written by addAviBitmap alone, so a nonzero value proves that the argument arrived there.
    std::uintptr_t lastBitmap = 0;

    // These three take slots 0 to 2, ahead of the numbered methods. They do not go through hit, so
    // a call that strays into them leaves lastCalled at 0.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    // An override binds by name and signature, not by position, so its number stays put when a
    // declaration moves inside the interface. If pause and resume changed places there, slot 5
    // would answer 1004 instead of 1003 and the test would fail.
    HRESULT prepareToRecord(BSTR, std::int32_t) override { return hit(1); }
    HRESULT switchRecorderMode(BSTR, std::int32_t) override { return hit(2); }
    HRESULT pause() override { return hit(3); }
    HRESULT resume() override { return hit(4); }
    HRESULT stop() override { return hit(5); }
    HRESULT getPosition(double*) override { return hit(6); }
    HRESULT getState(TRecorderState*) override { return hit(7); }
    HRESULT close() override { return hit(8); }
    HRESULT setWavFileOriginal(BSTR) override { return hit(9); }
    HRESULT setPreprocessorOptions(std::int32_t, std::int32_t, std::int32_t) override { return hit(10); }
    HRESULT setAppend(std::int32_t) override { return hit(11); }
    HRESULT put_DubbSource(BSTR) override { return hit(12); }
    HRESULT get_DubbSource(BSTR*) override { return hit(13); }
    HRESULT put_Profile(BSTR) override { return hit(14); }
    HRESULT get_Profile(BSTR*) override { return hit(15); }
    HRESULT get_targetFile(BSTR*) override { return hit(16); }
    HRESULT put_Monitor(std::int32_t) override { return hit(17); }
    HRESULT get_Monitor(std::int32_t*) override { return hit(18); }
    HRESULT put_CaptureDevice(BSTR) override { return hit(19); }
    HRESULT get_CaptureDevice(BSTR*) override { return hit(20); }
    HRESULT put_DubbFactor(double) override { return hit(21); }
    HRESULT get_DubbFactor(double*) override { return hit(22); }
    HRESULT put_Loop(std::int32_t) override { return hit(23); }
    HRESULT get_Loop(std::int32_t*) override { return hit(24); }
    HRESULT setAudioBoost(double) override { return hit(25); }
    HRESULT getVolume(double*) override { return hit(26); }
    HRESULT getMaxAmplitude(std::int32_t*) override { return hit(27); }
    HRESULT continueRecordingAt(std::int64_t, std::int32_t) override { return hit(28); }
    HRESULT appendWavFileAt(BSTR, std::int64_t) override { return hit(29); }
    HRESULT wma2wav(BSTR, BSTR) override { return hit(30); }
    HRESULT wav2wma(BSTR, BSTR) override { return hit(31); }
    HRESULT wma2mp3(BSTR, BSTR) override { return hit(32); }
    HRESULT wav2mp3(BSTR, BSTR) override { return hit(33); }
    HRESULT convert2adpcm(BSTR, BSTR) override { return hit(34); }
    HRESULT convert2pcm(BSTR, BSTR) override { return hit(35); }
    HRESULT get_Lame(BSTR*) override { return hit(36); }
    HRESULT put_Lame(BSTR) override { return hit(37); }
    HRESULT writeMp3Tags(BSTR, BSTR, BSTR, BSTR, BSTR) override { return hit(38); }
    HRESULT readMp3Tags(BSTR, BSTR*, BSTR*, BSTR*, BSTR*, std::uint64_t*) override { return hit(39); }
    HRESULT clearSegments() override { return hit(40); }
    HRESULT addSegment(std::int64_t, std::int64_t) override { return hit(41); }
    HRESULT getSegmentCount(std::int32_t*) override { return hit(42); }
    HRESULT getSegment(std::int32_t, std::int64_t*, std::int64_t*) override { return hit(43); }
    HRESULT initPlayback(BSTR, std::int32_t) override { return hit(44); }
    HRESULT startPlayback(std::int64_t) override { return hit(45); }
    HRESULT pausePlayback() override { return hit(46); }
    HRESULT continuePlaying() override { return hit(47); }
    HRESULT stopPlayback() override { return hit(48); }
    HRESULT stopPlaybackAndReleaseFile() override { return hit(49); }
    HRESULT setPlaybackVolume(std::int32_t) override { return hit(50); }
    HRESULT getPlaybackPosition(std::int64_t*) override { return hit(51); }
    HRESULT setPlaybackPosition(std::int64_t) override { return hit(52); }
    HRESULT clipInitPlayback(BSTR, std::int32_t) override { return hit(53); }
    HRESULT clipStartPlayback(std::int64_t) override { return hit(54); }
    HRESULT clipStopPlayback() override { return hit(55); }
    HRESULT clipSetPlaybackVolume(std::int32_t) override { return hit(56); }
    HRESULT readWmaTags(BSTR, BSTR*, BSTR*, BSTR*, std::uint64_t*, GUID*, std::int32_t*) override
    {
        return hit(57);
    }
    HRESULT writeWmaTags(BSTR, BSTR, BSTR, BSTR, GUID, std::int32_t) override { return hit(58); }
    HRESULT wmaSplitMerge(BSTR, BSTR) override { return hit(59); }
    HRESULT createAvi(BSTR, std::int32_t) override { return hit(60); }
    // Keeps its argument, unlike its neighbours, because the second test compares the full width
    // of the handle and not just which method was reached.
    HRESULT addAviBitmap(std::uintptr_t bitmap, std::int32_t) override
    {
        lastBitmap = bitmap;
        return hit(61);
    }
    HRESULT addAviImage(BSTR, std::int32_t) override { return hit(62); }
    HRESULT addAviAudio(BSTR, std::int32_t) override { return hit(63); }
    HRESULT closeAvi() override { return hit(64); }
    HRESULT test(std::int32_t) override { return hit(65); }

private:
    // Reports the number twice, through the field and through the result, so the test also sees
    // that the return value survives the raw call. The offset of 1000 keeps the answers, 1001 to
    // 1065, apart from S_OK and S_FALSE.
    HRESULT hit(int number)
    {
        lastCalled = number;
        return 1000 + number;
    }
};

// Calls table slot `slot` of `object` as a function with the signature of Method, with
// zero arguments of the right types, bypassing the compiler's own dispatch.
template <class... Args>
HRESULT callSlot(IVoiceRecorder* object, std::size_t slot, HRESULT (IVoiceRecorder::*)(Args...))
{
    using Raw = HRESULT (*)(IVoiceRecorder*, Args...);
    // The first pointer-sized word of the object is read as the address of its table of function
    // pointers.
    void** table = *reinterpret_cast<void***>(object);
    // The object is passed explicitly where a member call would pass `this`. Args {}... makes a
    // zero, a null pointer or a zeroed GUID for each parameter, so doubles and by-value structures
    // travel the way the real method expects them. The unnamed member pointer parameter serves
    // only to deduce Args.
    return reinterpret_cast<Raw>(table[slot])(object, Args {}...);
}

// The method's name is used twice: as text for failure messages and as a member pointer whose type
// gives callSlot the signature. The slot arrives at run time, so the member pointer never picks
// the target. The lambda must capture nothing, or it would not convert to the plain function
// pointer in Slot.
#define SLOT(number, method)                                                                                 \
    {                                                                                                        \
        number, #method,                                                                                     \
            [](IVoiceRecorder* o, std::size_t s) { return callSlot(o, s, &IVoiceRecorder::method); }         \
    }

// Pairs the expected number with a caller of the right signature; `call` takes the slot
// separately, so the row itself does not decide where the call goes.
struct Slot {
    int number;
    const char* name;
    HRESULT (*call)(IVoiceRecorder*, std::size_t);
};

// clang-format off
const Slot kSlots[] = {
    SLOT(1, prepareToRecord), SLOT(2, switchRecorderMode), SLOT(3, pause), SLOT(4, resume),
    SLOT(5, stop), SLOT(6, getPosition), SLOT(7, getState), SLOT(8, close),
    SLOT(9, setWavFileOriginal), SLOT(10, setPreprocessorOptions), SLOT(11, setAppend),
    SLOT(12, put_DubbSource), SLOT(13, get_DubbSource), SLOT(14, put_Profile), SLOT(15, get_Profile),
    SLOT(16, get_targetFile), SLOT(17, put_Monitor), SLOT(18, get_Monitor), SLOT(19, put_CaptureDevice),
    SLOT(20, get_CaptureDevice), SLOT(21, put_DubbFactor), SLOT(22, get_DubbFactor), SLOT(23, put_Loop),
    SLOT(24, get_Loop), SLOT(25, setAudioBoost), SLOT(26, getVolume), SLOT(27, getMaxAmplitude),
    SLOT(28, continueRecordingAt), SLOT(29, appendWavFileAt), SLOT(30, wma2wav), SLOT(31, wav2wma),
    SLOT(32, wma2mp3), SLOT(33, wav2mp3), SLOT(34, convert2adpcm), SLOT(35, convert2pcm),
    SLOT(36, get_Lame), SLOT(37, put_Lame), SLOT(38, writeMp3Tags), SLOT(39, readMp3Tags),
    SLOT(40, clearSegments), SLOT(41, addSegment), SLOT(42, getSegmentCount), SLOT(43, getSegment),
    SLOT(44, initPlayback), SLOT(45, startPlayback), SLOT(46, pausePlayback), SLOT(47, continuePlaying),
    SLOT(48, stopPlayback), SLOT(49, stopPlaybackAndReleaseFile), SLOT(50, setPlaybackVolume),
    SLOT(51, getPlaybackPosition), SLOT(52, setPlaybackPosition), SLOT(53, clipInitPlayback),
    SLOT(54, clipStartPlayback), SLOT(55, clipStopPlayback), SLOT(56, clipSetPlaybackVolume),
    SLOT(57, readWmaTags), SLOT(58, writeWmaTags), SLOT(59, wmaSplitMerge), SLOT(60, createAvi),
    SLOT(61, addAviBitmap), SLOT(62, addAviImage), SLOT(63, addAviAudio), SLOT(64, closeAvi),
    SLOT(65, test),
};
// clang-format on

TEST(VoiceRecorderVtable, EverySlotLandsOnTheMethodOfItsNumber)
{
    // Guards the list, not the interface: without it, a row lost from the end would only make the
    // loop shorter and the test would still pass.
    ASSERT_EQ(std::size(kSlots), 65u);
    NumberedRecorder recorder;
    IVoiceRecorder* object = &recorder;
    for (std::size_t i = 0; i < std::size(kSlots); ++i) {
        const Slot& slot = kSlots[i];
        // The slot below comes from i while the expected number comes from the row, so the two
        // must agree first. A misplaced row ends the test, since the rows after it could be
        // shifted as well.
        ASSERT_EQ(slot.number, static_cast<int>(i + 1)) << "the table above is out of order";
        recorder.lastCalled = 0;
        // For i = 11 this is slot 14, which must be put_DubbSource: lastCalled becomes 12 and the
        // result is 1012.
        const HRESULT hr = slot.call(object, 3 + i); // after QueryInterface, AddRef, Release
        EXPECT_EQ(recorder.lastCalled, slot.number) << slot.name;
        EXPECT_EQ(hr, 1000 + slot.number) << slot.name;
    }
}

// addAviBitmap's handle is the address of a bitmap block in the caller's memory, so it must reach
// the component whole, also above 4 GiB, through the raw table as through the compiler's call.
TEST(VoiceRecorderVtable, ABitmapHandleCrossesAsAWholePointer)
{
    static_assert(sizeof(std::uintptr_t) >= sizeof(void*));
    NumberedRecorder recorder;
    IVoiceRecorder* object = &recorder;
    // The upper half is 0x7F12, so a handle cut to 32 bits would arrive as 0x34567890 and fail the
    // comparison.
    const std::uintptr_t highAddress = static_cast<std::uintptr_t>(0x00007F12'3456'7890ull);
    using Raw = HRESULT (*)(IVoiceRecorder*, std::uintptr_t, std::int32_t);
    void** table = *reinterpret_cast<void***>(object);
    // Method 61 sits in slot 3 + 61 - 1 = 63. The call is spelled out here because callSlot can
    // send only zeros.
    EXPECT_EQ(reinterpret_cast<Raw>(table[3 + 60])(object, highAddress, 100), 1061);
    EXPECT_EQ(recorder.lastBitmap, highAddress);
}

} // namespace
