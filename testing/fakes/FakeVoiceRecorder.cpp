/*
 * Plays a COM voice recorder for tests: it logs calls, returns scripted results, writes real files
 * for takes and conversions, and fires events at connected sinks. Recorder methods go through
 * enter, which logs the call, may hold it and picks its result, and then act on that result. fLock
 * guards the shared state and is released before an event is fired or a take is written. State
 * changes fire on the thread that makes them, while raised events and delayed conversions run on
 * five worker threads. A take goes through prepare, which settles where it is written, and then
 * stop, which writes it.
 */
#include "testing/fakes/FakeVoiceRecorder.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/com/Bstr.h"
#include "platform/com/ComVariant.h"
#include "platform/files/HandedFiles.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/WmaWriter.h"
#include "testing/RiffBuilder.h"

namespace testing_support {

using platform::com::bstrFromUtf8;
using platform::com::bstrToUtf8;
using platform::com::bstrView;
using platform::com::ComVariant;

// One thread of the fake component that runs what it is given in order.
class FakeVoiceRecorder::EventThread {
public:
    EventThread()
        : fThread([this](std::stop_token stop) { loop(stop); })
    {
    }
    // The join happens when fThread is destroyed, right after this body. Tasks still queued at
    // that point are run first, because loop gives up only when it finds the queue empty.
    ~EventThread()
    {
        fThread.request_stop();
        fWake.notify_all();
    }

    void post(std::function<void()> task)
    {
        {
            std::lock_guard guard(fLock);
            fTasks.push_back(std::move(task));
        }
        // Notified after the lock is released, so that the woken thread does not run straight into
        // it.
        fWake.notify_all();
    }

    // True once the queue is empty and no task is running; false if the deadline passes first. A
    // task just taken off the queue leaves fTasks empty while it still runs, which is why fBusy is
    // checked too.
    bool waitIdle(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock guard(fLock);
        return fIdle.wait_until(guard, deadline, [this] { return fTasks.empty() && !fBusy; });
    }

private:
    void loop(std::stop_token stop)
    {
        std::unique_lock guard(fLock);
        while (true) {
            // With a stop requested, this returns at once, whether or not tasks are left; the
            // check below tells the two apart.
            fWake.wait(guard, stop, [this] { return !fTasks.empty(); });
            if (fTasks.empty())
                return; // stopped
            std::function<void()> task = std::move(fTasks.front());
            fTasks.pop_front();
            // Set under the same lock as the pop, so waitIdle cannot see an empty queue and an
            // idle thread between the two.
            fBusy = true;
            // The task runs unlocked, so that it or others can post meanwhile without a deadlock.
            guard.unlock();
            task();
            guard.lock();
            fBusy = false;
            fIdle.notify_all();
        }
    }

    std::mutex fLock;
    std::condition_variable_any fWake;
    std::condition_variable fIdle;
    std::deque<std::function<void()>> fTasks;
    bool fBusy = false;
    std::jthread fThread; // last: it starts once the rest is built, and stops first
};

namespace {

// An owned copy, which stays valid after the caller has freed its BSTR.
std::u16string text(BSTR value)
{
    return std::u16string(bstrView(value));
}

std::string utf8(BSTR value)
{
    return bstrToUtf8(value);
}

std::string number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Allocates a new string that belongs to the caller, as COM expects of an out parameter. The
// length is passed along, so embedded null characters survive.
BSTR copyOut(const std::u16string& value)
{
    return SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
}

std::filesystem::path pathOf(const std::u16string& value)
{
    return std::filesystem::path(platform::com::utf16ToUtf8(value));
}

} // namespace

// Each source of events has a thread of its own: its events keep their order, while a sink that
// blocks in one source does not delay the others.
FakeVoiceRecorder::FakeVoiceRecorder()
    : fGraphThread(std::make_unique<EventThread>())
    , fLevelThread(std::make_unique<EventThread>())
    , fPlayerThread(std::make_unique<EventThread>())
    , fClipThread(std::make_unique<EventThread>())
    , fConverterThread(std::make_unique<EventThread>())
{
}

FakeVoiceRecorder::~FakeVoiceRecorder()
{
    // The threads run tasks on this object; they end before any member goes.
    fGraphThread.reset();
    fLevelThread.reset();
    fPlayerThread.reset();
    fClipThread.reset();
    fConverterThread.reset();
    // Still open here if a take was prepared and never stopped.
    if (fTargetFd >= 0)
        ::close(fTargetFd);
}

// Logs the call, holds it if holdNextCall asked for that, and returns the scripted result or else
// fallback. It takes fLock itself, so callers must not hold the lock yet. Being logged first, a
// call that is held or fails already shows in calls().
HRESULT FakeVoiceRecorder::enter(const std::string& method, std::vector<std::string> args, HRESULT fallback)
{
    std::unique_lock guard(fLock);
    const auto thread = std::this_thread::get_id();
    fCalls.push_back({ method, std::move(args), thread });
    ++fInProgress;
    // Only a thread's outermost call can raise the number of threads inside. If thread A is in a
    // call and B enters, the count is 2; if a sink on A calls back into the recorder, A's depth
    // becomes 2 but it still counts as one thread.
    if (fDepthByThread[thread]++ == 0) {
        int inside = 0;
        for (const auto& [id, depth] : fDepthByThread)
            inside += depth > 0 ? 1 : 0;
        fMaxConcurrentThreads = std::max(fMaxConcurrentThreads, inside);
    }
    if (!fHoldMethod.empty() && fHoldMethod == method) {
        // Cleared before the wait, so that just one call is held and further calls of the same
        // method pass.
        fHoldMethod.clear();
        holdHere(guard, fHeld);
    }
    // Looked up after the hold, so a result scripted while the call was held still applies to it.
    const auto scripted = fResults.find(method);
    return scripted == fResults.end() ? fallback : scripted->second;
}

// Takes back what enter counted. It locks fLock itself, so the caller must have released it. The
// thread's entry stays in the map at depth 0, which is why enter counts only depths above 0.
void FakeVoiceRecorder::leave()
{
    std::lock_guard guard(fLock);
    --fInProgress;
    --fDepthByThread[std::this_thread::get_id()];
}

// Setting the state it already has fires no event, so sinks see only real changes.
void FakeVoiceRecorder::setState(TRecorderState newState)
{
    {
        std::lock_guard guard(fLock);
        if (fState == newState)
            return;
        fState = newState;
    }
    // Fired with the lock released: a sink may call straight back into the recorder on this
    // thread, and fLock is not recursive.
    fEvents.fire(_IAudioMixEvents::fireStateChanged, { ComVariant(std::int32_t(newState), VT_INT) });
}

// Makes the recorder ready for a take: initializing, then the target is settled, then paused.
// Sinks therefore get both state changes, and when paused arrives the new target is already in
// place.
void FakeVoiceRecorder::prepare(const std::u16string& target, std::int32_t mode)
{
    setState(rsInitializing);
    {
        std::lock_guard guard(fLock);
        fTarget = target;
        fMode = mode;
        // As the component's writer: a target that is there already is opened now and written
        // through that open file, whatever later bears its name.
        if (fTargetFd >= 0)
            ::close(fTargetFd);
        fTargetFd = -1;
        fWriterFile.reset();
        if (fWritesWma && mode == rmWma && !target.empty()) {
            // As the component's WMA writer: its working file beside the target, handed over as
            // it is made.
            try {
                fWriterFile = std::make_unique<platform::files::InProgressFile>(
                    platform::files::InProgressFile::createBeside(
                        pathOf(target), platform::files::InProgressFile::Kind::Take));
                platform::files::handed::made(pathOf(target), fWriterFile->fd(), fWriterFile->path());
            } catch (const std::system_error&) {
                // No working file: stop writes nothing, as a writer that could not start.
            }
        } else if (!target.empty()) {
            // Without O_CREAT a missing target gives -1, and so does a symbolic link because of
            // O_NOFOLLOW. writeTake then goes by the name instead of the descriptor.
            fTargetFd = ::open(pathOf(target).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        }
    }
    setState(rsPaused);
}

// Writes the finished take in one of three ways: into the WMA working file, through the descriptor
// opened by prepare, or by name if there was neither. A RIFF take also goes to fOriginal when one
// is set.
void FakeVoiceRecorder::writeTake()
{
    std::u16string target, original;
    double seconds;
    int targetFd;
    std::unique_ptr<platform::files::InProgressFile> writer;
    {
        std::lock_guard guard(fLock);
        target = fTarget;
        original = fOriginal;
        seconds = fTakeSeconds;
        // Descriptor and working file are moved out under the lock, so that they have one owner: a
        // later prepare or the destructor finds nothing left to close. The slow file work below
        // then needs no lock.
        targetFd = std::exchange(fTargetFd, -1);
        writer = std::move(fWriterFile);
    }
    if (writer) {
        writeWmaInto(*writer, pathOf(target), seconds);
        return;
    }
    // As the component writes it: a bext chunk for the tags before the format.
    const auto samples = sineSamples(440.0, 22050, seconds);
    // Mono, 16 bits, 22050 samples a second: a take of one second has 22050 × 2 = 44100 bytes of
    // sound.
    const Bytes take = RiffBuilder()
                           .chunk("bext", Bytes(802, 0))
                           .chunk("fmt ", pcmFormat(1, 22050, 16))
                           .chunk("data", pcmBytes(samples))
                           .bytes();
    if (targetFd >= 0) {
        // Truncating first leaves no tail of a longer older file behind the new take. pwrite names
        // its offset, so the file position does not matter, and a short write counts as failed.
        const bool written = ::ftruncate(targetFd, 0) == 0
            && ::pwrite(targetFd, take.data(), take.size(), 0) == static_cast<ssize_t>(take.size());
        ::close(targetFd);
        if (!written)
            throw std::runtime_error("cannot write the take");
    } else if (!target.empty()) {
        writeFileBytes(pathOf(target), take);
    }
    // A second, identical copy. fOriginal is not cleared afterwards, so later RIFF takes are
    // copied there too until setWavFileOriginal changes it.
    if (!original.empty())
        writeFileBytes(pathOf(original), take);
}

void FakeVoiceRecorder::writeWmaInto(
    platform::files::InProgressFile& file, const std::filesystem::path& target, double seconds)
{
    // Through the open file, whatever its working name denotes by now; named once finished (an
    // older copy put under its working name meanwhile is what gets the name then, as with the
    // component, and the program that holds the file takes the take from it).
    const std::filesystem::path self = platform::files::handed::nameOfOpen(file.fd());
    const auto samples = sineSamples(440.0, 22050, seconds);
    // The writer lives only inside this block, so it is gone before the file gets its final name.
    try {
        platform::wmf::WmaWriter wma(
            self.empty() ? file.path() : self, { "", 22050, 1, 32000, "" }, { 22050, 1 });
        wma.write(samples.data(), samples.size());
        // Must succeed before publishAs is reached: a take that could not be completed does not
        // appear under the target's name.
        wma.finish();
    } catch (const std::exception&) {
        // What it wrote stays under its working name, as a writer's cut take.
        return;
    }
    // A name it cannot get leaves it under its working name.
    file.publishAs(target);
}

// Queues the conversion and returns at once. The outcome is fixed here: a failure set after this
// call affects only later conversions.
void FakeVoiceRecorder::convertLater(const std::u16string& source, const std::u16string& target)
{
    HRESULT failure;
    {
        std::lock_guard guard(fLock);
        failure = fConversionFailure;
    }
    // Completes later on the converter's thread, as the encoding graphs do.
    fConverterThread->post([this, source, target, failure] {
        // The result is written beside the target and renamed over it once complete.
        std::u16string working = target + u".part";
        if (FAILED(failure)) {
            fEvents.fire(_IAudioMixEvents::fireAudioError, { ComVariant(failure) });
            // Only a failing conversion can be held, between its error event and the idle state.
            // That lets a test look at the recorder while the error is known but the end is not.
            waitWhileConversionEndHeld();
        } else if (copyBytes(source, working)) {
            std::error_code error;
            // Both names are in the same directory, so the rename replaces the target in one step
            // and a reader sees either the old file or the whole new one.
            std::filesystem::rename(pathOf(working), pathOf(target), error);
        }
        // Idle is reported after success and failure alike; sinks learn of a failure from the
        // error event before it.
        setState(rsIdle);
    });
}

// Stays in force for all conversions queued from now on; a success code such as S_OK turns it off
// again.
void FakeVoiceRecorder::setConversionFailure(HRESULT hr)
{
    std::lock_guard guard(fLock);
    fConversionFailure = hr;
}

void FakeVoiceRecorder::waitWhileConversionEndHeld()
{
    std::unique_lock guard(fLock);
    // The request is used up here, so one holdConversionEnd holds one conversion.
    if (std::exchange(fHoldConversionEnd, false))
        holdHere(guard, fConversionEndHeld);
}

void FakeVoiceRecorder::holdConversionEnd()
{
    // Only sets the request; the converter thread acts on it at its next failing conversion.
    std::lock_guard guard(fLock);
    fHoldConversionEnd = true;
}

bool FakeVoiceRecorder::waitUntilConversionEndHeld(std::chrono::milliseconds timeout)
{
    return waitUntilSet(fConversionEndHeld, timeout);
}

void FakeVoiceRecorder::releaseConversionEnd()
{
    // To be called after waitUntilConversionEndHeld has returned true, as a release that comes
    // before the hold has no effect on it.
    release(fConversionEndHeld);
}

// Stands for every conversion here: the target gets the bytes of the source unchanged, whatever
// its extension says. An existing target is overwritten, and errors come back as false instead of
// an exception.
bool FakeVoiceRecorder::copyBytes(const std::u16string& source, const std::u16string& target)
{
    std::error_code error;
    std::filesystem::copy_file(
        pathOf(source), pathOf(target), std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// --- Recording ---------------------------------------------------------------------------------

HRESULT FakeVoiceRecorder::prepareToRecord(BSTR targetFile, std::int32_t recorderMode)
{
    // On success the recorder is left paused, so recording starts only with resume.
    CallScope scope(*this);
    const HRESULT hr = enter("prepareToRecord", { utf8(targetFile), std::to_string(recorderMode) });
    if (FAILED(hr)) {
        // As the component: the state stays initializing when building the graph fails.
        setState(rsInitializing);
        return hr;
    }
    prepare(text(targetFile), recorderMode);
    return hr;
}

// Turns to another mode and target without writing the take under way: prepare drops its open
// file. From recording, sinks see stopping, initializing and paused.
HRESULT FakeVoiceRecorder::switchRecorderMode(BSTR targetFile, std::int32_t recorderMode)
{
    CallScope scope(*this);
    const HRESULT hr = enter("switchRecorderMode", { utf8(targetFile), std::to_string(recorderMode) });
    if (FAILED(hr))
        return hr;
    TRecorderState current;
    std::int32_t mode;
    {
        // State and mode are read under one lock, so they belong together.
        std::lock_guard guard(fLock);
        current = fState;
        mode = fMode;
    }
    // The mode is the same, so the call does nothing; a different targetFile is ignored as well.
    if (mode == recorderMode)
        return hr;
    if (current == rsPaused || current == rsRecording)
        setState(rsStopping);
    prepare(text(targetFile), recorderMode);
    return hr;
}

// The current state is not checked: a successful pause leads to paused even from idle.
HRESULT FakeVoiceRecorder::pause()
{
    CallScope scope(*this);
    const HRESULT hr = enter("pause", {});
    if (SUCCEEDED(hr))
        setState(rsPaused);
    return hr;
}

HRESULT FakeVoiceRecorder::resume()
{
    CallScope scope(*this);
    const HRESULT hr = enter("resume", {});
    if (SUCCEEDED(hr))
        setState(rsRecording);
    return hr;
}

// Writes the take if the recorder is paused or recording; in other states it succeeds without
// doing anything. A scripted failure neither writes nor changes the state.
HRESULT FakeVoiceRecorder::stop()
{
    CallScope scope(*this);
    const HRESULT hr = enter("stop", {});
    if (FAILED(hr))
        return hr;
    TRecorderState current;
    std::int32_t mode;
    {
        std::lock_guard guard(fLock);
        current = fState;
        mode = fMode;
    }
    if (current != rsPaused && current != rsRecording)
        return hr;
    setState(rsStopping);
    // The file is written before the final state is set, so a sink told of that state finds the
    // take complete.
    writeTake();
    // A WAV take ends in rsWavWritten, as a conversion may still follow; other modes go straight
    // to idle.
    setState(mode == rmWav ? rsWavWritten : rsIdle);
    return hr;
}

HRESULT FakeVoiceRecorder::getPosition(double* pdPosition)
{
    CallScope scope(*this);
    // Read before enter, which needs it for the fallback. Using the same reading for the value
    // keeps the two in step: S_FALSE goes with 0.0 even if the state changes while the call is
    // held.
    bool idle;
    {
        std::lock_guard guard(fLock);
        idle = fState == rsIdle;
    }
    const HRESULT hr = enter("getPosition", {}, idle ? S_FALSE : S_OK);
    std::lock_guard guard(fLock);
    *pdPosition = idle ? 0.0 : fPositionMs;
    return hr;
}

HRESULT FakeVoiceRecorder::getState(TRecorderState* pRecorderState)
{
    CallScope scope(*this);
    const HRESULT hr = enter("getState", {});
    std::lock_guard guard(fLock);
    *pRecorderState = fState;
    return hr;
}

// Goes idle even when a failure is scripted, and writes no take. The target opened by prepare
// stays open until the next prepare or the destructor.
HRESULT FakeVoiceRecorder::close()
{
    CallScope scope(*this);
    const HRESULT hr = enter("close", {});
    setState(rsIdle);
    return hr;
}

HRESULT FakeVoiceRecorder::setWavFileOriginal(BSTR targetFile)
{
    CallScope scope(*this);
    const HRESULT hr = enter("setWavFileOriginal", { utf8(targetFile) });
    std::lock_guard guard(fLock);
    // After a scripted failure the earlier path stays in force.
    if (SUCCEEDED(hr))
        fOriginal = text(targetFile);
    return hr;
}

// The options are only logged and have no influence on the sound of a take.
HRESULT FakeVoiceRecorder::setPreprocessorOptions(
    std::int32_t denoise, std::int32_t activeGainControl, std::int32_t targetLevel)
{
    CallScope scope(*this);
    return enter("setPreprocessorOptions",
        { std::to_string(denoise), std::to_string(activeGainControl), std::to_string(targetLevel) });
}

HRESULT FakeVoiceRecorder::setAppend(std::int32_t bValue)
{
    CallScope scope(*this);
    const HRESULT hr = enter("setAppend", { std::to_string(bValue) });
    std::lock_guard guard(fLock);
    // Any value but 0 turns appending on, while the log keeps the number as passed: -1 is logged
    // as "-1" and stored as true.
    if (SUCCEEDED(hr))
        fAppend = bValue != 0;
    return hr;
}

// --- Properties --------------------------------------------------------------------------------

#define FAKE_STRING_PROPERTY(Name, field)                                                                    \
    HRESULT FakeVoiceRecorder::put_##Name(BSTR value)                                                        \
    {                                                                                                        \
        CallScope scope(*this);                                                                              \
        const HRESULT hr = enter("put_" #Name, { utf8(value) });                                             \
        std::lock_guard guard(fLock);                                                                        \
        if (SUCCEEDED(hr))                                                                                   \
            field = text(value);                                                                             \
        return hr;                                                                                           \
    }                                                                                                        \
    HRESULT FakeVoiceRecorder::get_##Name(BSTR* out)                                                         \
    {                                                                                                        \
        if (!out)                                                                                            \
            return E_POINTER;                                                                                \
        CallScope scope(*this);                                                                              \
        const HRESULT hr = enter("get_" #Name, {});                                                          \
        std::lock_guard guard(fLock);                                                                        \
        *out = copyOut(field);                                                                               \
        return hr;                                                                                           \
    }

// The numeric counterpart of the string properties. The setter stores only if its result is a
// success; the getter fills out even with a scripted failure, and a null out returns before enter,
// so it is not logged. Integers pass through number as doubles, so 1 is logged as "1".
#define FAKE_VALUE_PROPERTY(Name, Type, field)                                                               \
    HRESULT FakeVoiceRecorder::put_##Name(Type value)                                                        \
    {                                                                                                        \
        CallScope scope(*this);                                                                              \
        const HRESULT hr = enter("put_" #Name, { number(value) });                                           \
        std::lock_guard guard(fLock);                                                                        \
        if (SUCCEEDED(hr))                                                                                   \
            field = value;                                                                                   \
        return hr;                                                                                           \
    }                                                                                                        \
    HRESULT FakeVoiceRecorder::get_##Name(Type* out)                                                         \
    {                                                                                                        \
        if (!out)                                                                                            \
            return E_POINTER;                                                                                \
        CallScope scope(*this);                                                                              \
        const HRESULT hr = enter("get_" #Name, {});                                                          \
        std::lock_guard guard(fLock);                                                                        \
        *out = field;                                                                                        \
        return hr;                                                                                           \
    }

// The first argument also makes the names used in the log and by setResult, here "put_DubbSource"
// and "get_DubbSource".
FAKE_STRING_PROPERTY(DubbSource, fDubbSource)
FAKE_STRING_PROPERTY(Profile, fProfile)
FAKE_STRING_PROPERTY(CaptureDevice, fCaptureDevice)
FAKE_STRING_PROPERTY(Lame, fLame)
FAKE_VALUE_PROPERTY(Monitor, std::int32_t, fMonitor)
FAKE_VALUE_PROPERTY(DubbFactor, double, fDubbFactor)
FAKE_VALUE_PROPERTY(Loop, std::int32_t, fLoop)

#undef FAKE_STRING_PROPERTY
#undef FAKE_VALUE_PROPERTY

HRESULT FakeVoiceRecorder::get_targetFile(BSTR* strTargetFile)
{
    // Checked before enter, so a call with a null pointer leaves no trace in the log.
    if (!strTargetFile)
        return E_POINTER;
    CallScope scope(*this);
    const HRESULT hr = enter("get_targetFile", {});
    std::lock_guard guard(fLock);
    *strTargetFile = copyOut(fTarget);
    return hr;
}

// The factor is kept but not applied to the samples of a take.
HRESULT FakeVoiceRecorder::setAudioBoost(double value)
{
    CallScope scope(*this);
    const HRESULT hr = enter("setAudioBoost", { number(value) });
    std::lock_guard guard(fLock);
    if (SUCCEEDED(hr))
        fAudioBoost = value;
    return hr;
}

// Gives 0.0 with S_FALSE unless a result is scripted. Levels reach the program as events from
// raiseVolumeChanged instead.
HRESULT FakeVoiceRecorder::getVolume(double* pdVolume)
{
    CallScope scope(*this);
    const HRESULT hr = enter("getVolume", {}, S_FALSE);
    *pdVolume = 0.0;
    return hr;
}

// Reading does not reset the value: the amplitude set by the test comes back until another is set.
HRESULT FakeVoiceRecorder::getMaxAmplitude(std::int32_t* pAmplitude)
{
    CallScope scope(*this);
    const HRESULT hr = enter("getMaxAmplitude", {});
    std::lock_guard guard(fLock);
    *pAmplitude = fMaxAmplitude;
    return hr;
}

// Logged only: neither state nor take changes.
HRESULT FakeVoiceRecorder::continueRecordingAt(std::int64_t pos, std::int32_t bStopNow)
{
    CallScope scope(*this);
    return enter("continueRecordingAt", { std::to_string(pos), std::to_string(bStopNow) });
}

// Logged only; source is not opened.
HRESULT FakeVoiceRecorder::appendWavFileAt(BSTR source, std::int64_t pos)
{
    CallScope scope(*this);
    return enter("appendWavFileAt", { utf8(source), std::to_string(pos) });
}

// --- Conversions -------------------------------------------------------------------------------

HRESULT FakeVoiceRecorder::wma2wav(BSTR wma, BSTR wav)
{
    // Done before the call returns, and without a state change. A copy that fails turns even a
    // scripted success into ZAVREC_E_WMA_OPEN.
    CallScope scope(*this);
    const HRESULT hr = enter("wma2wav", { utf8(wma), utf8(wav) });
    if (FAILED(hr))
        return hr;
    return copyBytes(text(wma), text(wav)) ? hr : zavrec::ZAVREC_E_WMA_OPEN;
}

// Success means only that the conversion is queued. The target may not exist yet, so a test waits
// for the idle state or calls waitForEvents.
HRESULT FakeVoiceRecorder::wav2wma(BSTR wav, BSTR wma)
{
    CallScope scope(*this);
    const HRESULT hr = enter("wav2wma", { utf8(wav), utf8(wma) });
    if (FAILED(hr))
        return hr;
    convertLater(text(wav), text(wma));
    return hr;
}

HRESULT FakeVoiceRecorder::wma2mp3(BSTR wma, BSTR mp3)
{
    CallScope scope(*this);
    const HRESULT hr = enter("wma2mp3", { utf8(wma), utf8(mp3) });
    if (FAILED(hr))
        return hr;
    return copyBytes(text(wma), text(mp3)) ? hr : zavrec::ZAVREC_E_WMA_OPEN;
}

// Works within the call, yet also sets idle, on the calling thread and before returning. wma2mp3
// leaves the state alone.
HRESULT FakeVoiceRecorder::wav2mp3(BSTR wav, BSTR mp3)
{
    CallScope scope(*this);
    const HRESULT hr = enter("wav2mp3", { utf8(wav), utf8(mp3) });
    if (FAILED(hr))
        return hr;
    // A failed copy returns here, so the state stays as it was.
    if (!copyBytes(text(wav), text(mp3)))
        return zavrec::ZAVREC_E_OUTPUT_CREATE;
    setState(rsIdle);
    return hr;
}

// Ends later on the converter thread, as wav2wma does.
HRESULT FakeVoiceRecorder::convert2adpcm(BSTR src, BSTR target)
{
    CallScope scope(*this);
    const HRESULT hr = enter("convert2adpcm", { utf8(src), utf8(target) });
    if (FAILED(hr))
        return hr;
    convertLater(text(src), text(target));
    return hr;
}

HRESULT FakeVoiceRecorder::convert2pcm(BSTR src, BSTR target)
{
    CallScope scope(*this);
    const HRESULT hr = enter("convert2pcm", { utf8(src), utf8(target) });
    if (FAILED(hr))
        return hr;
    convertLater(text(src), text(target));
    return hr;
}

// --- Tags --------------------------------------------------------------------------------------

// Tags live in the file, as in a real one: a file renamed keeps them under its new name. A name no
// file bears yet keeps them by the name.
std::u16string FakeVoiceRecorder::tagKey(const std::u16string& path)
{
    // Device and inode number identify a file whatever it is called: on device 2049, inode 131
    // gives the key "file:2049:131", and a rename on the same file system changes neither.
    struct stat st { };
    if (::stat(pathOf(path).c_str(), &st) != 0)
        return path;
    const std::string identity = "file:" + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
    // Copying character by character is enough, since the key is plain ASCII.
    return std::u16string(identity.begin(), identity.end());
}

// Keeps the tags in memory under the file's key and leaves the file's bytes alone. The call
// carries no duration, so the record keeps the one it has.
HRESULT FakeVoiceRecorder::writeMp3Tags(BSTR filepath, BSTR author, BSTR title, BSTR transcript, BSTR skinUrl)
{
    CallScope scope(*this);
    const HRESULT hr = enter(
        "writeMp3Tags", { utf8(filepath), utf8(author), utf8(title), utf8(transcript), utf8(skinUrl) });
    std::lock_guard guard(fLock);
    if (SUCCEEDED(hr)) {
        Mp3Tags& tags = fMp3Tags[tagKey(text(filepath))];
        tags.author = text(author);
        tags.title = text(title);
        tags.transcript = text(transcript);
        tags.skinUrl = text(skinUrl);
    }
    return hr;
}

HRESULT FakeVoiceRecorder::readMp3Tags(BSTR mp3File, BSTR* outAuthor, BSTR* outTitle, BSTR* outTranscript,
    BSTR* outSkinUrl, std::uint64_t* pDuration)
{
    CallScope scope(*this);
    const HRESULT hr = enter("readMp3Tags", { utf8(mp3File) });
    // On failure the out parameters are left untouched, so the caller must not read or free them.
    if (FAILED(hr))
        return hr;
    std::lock_guard guard(fLock);
    const auto kept = fMp3Tags.find(tagKey(text(mp3File)));
    // A reference into the map or to the defaults, valid because fLock is held until the copies
    // are made.
    const Mp3Tags& tags = kept == fMp3Tags.end() ? fDefaultMp3Tags : kept->second;
    *outAuthor = copyOut(tags.author);
    *outTitle = copyOut(tags.title);
    *outTranscript = copyOut(tags.transcript);
    *outSkinUrl = copyOut(tags.skinUrl);
    *pDuration = tags.duration;
    return hr;
}

HRESULT FakeVoiceRecorder::readWmaTags(BSTR audioFile, BSTR* author, BSTR* title, BSTR* transcript,
    std::uint64_t* pDuration, GUID* pGuid, std::int32_t* pPrivate)
{
    CallScope scope(*this);
    const HRESULT hr = enter("readWmaTags", { utf8(audioFile) });
    if (FAILED(hr))
        return hr;
    std::lock_guard guard(fLock);
    // A file that was not tagged through writeWmaTags answers with the defaults from setWmaTags.
    const auto kept = fWmaTags.find(tagKey(text(audioFile)));
    const WmaTags& tags = kept == fWmaTags.end() ? fDefaultWmaTags : kept->second;
    *author = copyOut(tags.author);
    *title = copyOut(tags.title);
    *transcript = copyOut(tags.transcript);
    *pDuration = tags.duration;
    *pGuid = tags.skinId;
    *pPrivate = tags.isPrivate ? 1 : 0;
    return hr;
}

HRESULT FakeVoiceRecorder::writeWmaTags(
    BSTR audioFile, BSTR author, BSTR title, BSTR transcript, GUID aGuid, std::int32_t IsPrivate)
{
    CallScope scope(*this);
    const HRESULT hr = enter("writeWmaTags",
        { utf8(audioFile), utf8(author), utf8(title), utf8(transcript), platform::com::guidToString(aGuid),
            std::to_string(IsPrivate) });
    std::lock_guard guard(fLock);
    if (SUCCEEDED(hr)) {
        WmaTags& tags = fWmaTags[tagKey(text(audioFile))];
        tags.author = text(author);
        tags.title = text(title);
        tags.transcript = text(transcript);
        tags.skinId = aGuid;
        // Reduced to a flag: a file written with -1 reads back as 1.
        tags.isPrivate = IsPrivate != 0;
    }
    return hr;
}

// Copies the whole source; the segments added before are not applied to it.
HRESULT FakeVoiceRecorder::wmaSplitMerge(BSTR srcFile, BSTR targetFile)
{
    CallScope scope(*this);
    const HRESULT hr = enter("wmaSplitMerge", { utf8(srcFile), utf8(targetFile) });
    if (FAILED(hr))
        return hr;
    return copyBytes(text(srcFile), text(targetFile)) ? hr : zavrec::ZAVREC_E_WMA_OPEN;
}

// --- Segments ----------------------------------------------------------------------------------

HRESULT FakeVoiceRecorder::clearSegments()
{
    // The list is emptied even if the scripted result is a failure.
    CallScope scope(*this);
    const HRESULT hr = enter("clearSegments", {});
    std::lock_guard guard(fLock);
    fSegments.clear();
    return hr;
}

HRESULT FakeVoiceRecorder::addSegment(std::int64_t start, std::int64_t stop)
{
    CallScope scope(*this);
    const HRESULT hr = enter("addSegment", { std::to_string(start), std::to_string(stop) });
    std::lock_guard guard(fLock);
    // Stored whatever the result and without checking that start lies before stop.
    fSegments.emplace_back(start, stop);
    return hr;
}

HRESULT FakeVoiceRecorder::getSegmentCount(std::int32_t* count)
{
    CallScope scope(*this);
    const HRESULT hr = enter("getSegmentCount", {});
    std::lock_guard guard(fLock);
    *count = static_cast<std::int32_t>(fSegments.size());
    return hr;
}

// A position outside the list leaves start and stop as they were and still returns the normal
// result. With two segments, 0 and 1 are filled in and 2 is not.
HRESULT FakeVoiceRecorder::getSegment(std::int32_t pos, std::int64_t* start, std::int64_t* stop)
{
    CallScope scope(*this);
    const HRESULT hr = enter("getSegment", { std::to_string(pos) });
    std::lock_guard guard(fLock);
    if (pos >= 0 && static_cast<std::size_t>(pos) < fSegments.size()) {
        *start = fSegments[pos].first;
        *stop = fSegments[pos].second;
    }
    return hr;
}

HRESULT FakeVoiceRecorder::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    // The out pointer is cleared even though the call fails, so that the caller is not left with a
    // stray value.
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeVoiceRecorder::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    // fEvents is the one connection point offered.
    return platform::com::ConnectionPoint::find(riid, point, { &fEvents });
}

// --- Scripting ---------------------------------------------------------------------------------

void FakeVoiceRecorder::setResult(const std::string& method, HRESULT hr)
{
    std::lock_guard guard(fLock);
    // The key is the name under which enter logs the call. The result stays until it is set again,
    // and it replaces the fallback too: S_OK for "getVolume" does away with its S_FALSE.
    fResults[method] = hr;
}

void FakeVoiceRecorder::setPositionMs(double milliseconds)
{
    std::lock_guard guard(fLock);
    fPositionMs = milliseconds;
}

void FakeVoiceRecorder::setMaxAmplitude(std::int32_t amplitude)
{
    std::lock_guard guard(fLock);
    fMaxAmplitude = amplitude;
}

// Sets what readMp3Tags returns for files without tags of their own; those already written keep
// theirs.
void FakeVoiceRecorder::setMp3Tags(const std::u16string& author, const std::u16string& title,
    const std::u16string& transcript, const std::u16string& skinUrl, std::uint64_t duration)
{
    std::lock_guard guard(fLock);
    fDefaultMp3Tags = { author, title, transcript, skinUrl, duration };
}

void FakeVoiceRecorder::setWmaTags(const std::u16string& author, const std::u16string& title,
    const std::u16string& transcript, std::uint64_t duration, const GUID& skinId, bool isPrivate)
{
    std::lock_guard guard(fLock);
    fDefaultWmaTags = { author, title, transcript, duration, skinId, isPrivate };
}

// Read when the take is written, so it still counts for a take already under way.
void FakeVoiceRecorder::setTakeSeconds(double seconds)
{
    std::lock_guard guard(fLock);
    fTakeSeconds = seconds;
}

// Takes effect at the next prepare; a take already prepared keeps its kind of file. While off, WMA
// mode also produces RIFF bytes.
void FakeVoiceRecorder::setWritesWma(bool asTheWriter)
{
    std::lock_guard guard(fLock);
    fWritesWma = asTheWriter;
}

// Returns a copy, so a test can go through it while other threads add calls.
std::vector<FakeCall> FakeVoiceRecorder::calls() const
{
    std::lock_guard guard(fLock);
    return fCalls;
}

std::vector<FakeCall> FakeVoiceRecorder::callsOf(const std::string& method) const
{
    std::lock_guard guard(fLock);
    std::vector<FakeCall> found;
    for (const FakeCall& call : fCalls)
        if (call.method == method)
            found.push_back(call);
    return found;
}

// Empties only the log: scripted results, the count of calls in progress and the highest number of
// threads stay.
void FakeVoiceRecorder::clearCalls()
{
    std::lock_guard guard(fLock);
    fCalls.clear();
}

// The highest number of different threads seen inside calls at once over the object's life; 1
// means that calls from different threads did not overlap.
int FakeVoiceRecorder::maxConcurrentThreads() const
{
    std::lock_guard guard(fLock);
    return fMaxConcurrentThreads;
}

// Includes a call that is being held, and counts nested calls on one thread separately.
int FakeVoiceRecorder::callsInProgress() const
{
    std::lock_guard guard(fLock);
    return fInProgress;
}

std::size_t FakeVoiceRecorder::sinkCount() const
{
    return fEvents.connectionCount();
}

TRecorderState FakeVoiceRecorder::state() const
{
    std::lock_guard guard(fLock);
    return fState;
}

// Returns before the event is delivered; waitForEvents tells when the sinks have had it.
void FakeVoiceRecorder::raiseAudioError(HRESULT hr)
{
    fGraphThread->post([this, hr] { fEvents.fire(_IAudioMixEvents::fireAudioError, { ComVariant(hr) }); });
}

void FakeVoiceRecorder::raiseVolumeChanged(double level)
{
    fLevelThread->post(
        [this, level] { fEvents.fire(_IAudioMixEvents::fireVolumeChanged, { ComVariant(level) }); });
}

// The two kinds come from different threads, so one raised after the other may still arrive first.
void FakeVoiceRecorder::raisePlaybackCompleted(bool clip)
{
    if (clip)
        fClipThread->post([this] { fEvents.fire(_IAudioMixEvents::fireClipPlaybackCompleted); });
    else
        fPlayerThread->post([this] { fEvents.fire(_IAudioMixEvents::firePlaybackCompleted); });
}

// One deadline serves all five threads: a timeout of 100 ms is 100 ms in total, not for each. The
// threads are checked one after another, so an event raised during the wait may be missed.
bool FakeVoiceRecorder::waitForEvents(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    return fGraphThread->waitIdle(deadline) && fLevelThread->waitIdle(deadline)
        && fPlayerThread->waitIdle(deadline) && fClipThread->waitIdle(deadline)
        && fConverterThread->waitIdle(deadline);
}

void FakeVoiceRecorder::holdNextCall(const std::string& method)
{
    std::lock_guard guard(fLock);
    // Only one method can be waiting to be held; a second request replaces the first.
    fHoldMethod = method;
}

bool FakeVoiceRecorder::waitUntilHeld(std::chrono::milliseconds timeout)
{
    return waitUntilSet(fHeld, timeout);
}

void FakeVoiceRecorder::releaseHeld()
{
    release(fHeld);
}

// Needs guard to hold fLock. The wait releases it, so that other calls go on and the test can
// release this one.
void FakeVoiceRecorder::holdHere(std::unique_lock<std::mutex>& guard, bool& held)
{
    held = true;
    fHoldChanged.notify_all();
    // The limit of ten seconds keeps a test that does not release the call from hanging for good.
    fHoldChanged.wait_for(guard, std::chrono::seconds(10), [&held] { return !held; });
    held = false;
}

// Looks at the flag and not at the moment it changes, so it returns true at once if the hold has
// already begun. False means the time ran out.
bool FakeVoiceRecorder::waitUntilSet(const bool& held, std::chrono::milliseconds timeout)
{
    std::unique_lock guard(fLock);
    return fHoldChanged.wait_for(guard, timeout, [&held] { return held; });
}

// Ends a hold that has begun. One that comes too early is lost, because holdHere sets the flag
// itself; waitUntilHeld or its conversion counterpart therefore goes first.
void FakeVoiceRecorder::release(bool& held)
{
    {
        std::lock_guard guard(fLock);
        held = false;
    }
    // Both holds and the tests waiting for them share this condition variable, so all are woken
    // and each checks its own flag.
    fHoldChanged.notify_all();
}

} // namespace testing_support
