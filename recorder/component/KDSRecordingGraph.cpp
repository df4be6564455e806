/*
 * Builds the filter graph of one recording and passes the recorder's controls on to its filters.
 * Mode 0 sends the microphone through the meter to the WAV writer; other modes go from the meter
 * through the automatic gain to the ASF writer, and mode 1 mixes in a dub file just before that
 * writer. Fields guarded by fFiltersLock keep the filters so that controls can reach them while
 * the graph runs. A build that fails returns the code of its step and undoes nothing. stop(),
 * closeFiles() and clear() wait for pending notices, which keeps them out of the next recording.
 */
#include "component/KDSRecordingGraph.h"

#include <chrono>
#include <filesystem>
#include <new>
#include <string>

#include "component/InterfaceArguments.h"
#include "component/RecorderLevels.h"
#include "dub/KAudioMixer.h"
#include "dub/KSrcPlayer.h"
#include "filters/CWavWriter.h"
#include "filters/KVolumeMetter.h"
#include "filters/OzAutoGainFilter.h"
#include "platform/com/Trace.h"
#include "platform/media/BasicAudio.h"
#include "platform/media/InfiniteTee.h"
#include "platform/media/ReferenceClock.h"
#include "platform/media/SourceFilter.h"
#include "platform/media/ffmpeg/AsfWriterFilter.h"
#include "platform/media/ffmpeg/RenderFile.h"
#include "platform/media/pulse/CaptureDeviceList.h"
#include "platform/wmf/FfmpegLibrary.h"
#include "wma/LoadWmaProfile.h"
#include "zavrec/ZavRecErrors.h"

namespace zavrec {

namespace {

// Names the graph shows for its filters.
constexpr const char* kCaptureName = "Audio Capture";
constexpr const char* kMeterName = "Volume Metter";
constexpr const char* kWavWriterName = "WavWriter";
constexpr const char* kAutoGainName = "OzAutoGain";
constexpr const char* kAsfWriterName = "ASF Writer";
constexpr const char* kSrcPlayerName = "Src Player";
constexpr const char* kInfTeeName = "InfTee";
constexpr const char* kRendererName = "DirectSound Renderer";
constexpr const char* kMixerName = "Audio Mixer";

// WAV recordings are speech at 22050 Hz mono; the automatic gain of the WMA recordings works
// at 44100 Hz only.
constexpr std::uint32_t kWavCaptureRate = 22050;
constexpr std::uint32_t kWmaCaptureRate = 44100;
// The dub player's layout, which the microphone must share to be mixed with it word by word.
constexpr std::uint16_t kDubChannels = 2;

} // namespace

KDSRecordingGraph::KDSRecordingGraph(IGraphErrorCallback& errors)
    : KDSRecordingGraph(errors, Options {})
{
}

KDSRecordingGraph::KDSRecordingGraph(IGraphErrorCallback& errors, Options options)
    : fErrors(errors)
    , fOptions(std::move(options))
{
    // The clock is set while the graph is still empty; without one in the options the graph is
    // left with its own.
    if (fOptions.clock)
        fGraph.graph().setClock(*fOptions.clock);
}

KDSRecordingGraph::~KDSRecordingGraph() = default;

// Lets the options make a chosen step fail. Callers ask before they do the real work, so a step
// that is made to fail has not touched the graph. With no failAt set, nothing is made to fail.
bool KDSRecordingGraph::failsAt(Step step) const
{
    return fOptions.failAt && fOptions.failAt(step);
}

// Hands out a copy of the pointer, taken under the lock. The caller can then use the filter
// without the lock, and it stays alive even if releaseWriters() empties the field meanwhile. The
// result is null when there is no such filter, so callers test it. The getters below work the same
// way.
std::shared_ptr<CWavWriter> KDSRecordingGraph::wavWriter() const
{
    std::lock_guard lock(fFiltersLock);
    return fWavWriter;
}

std::shared_ptr<KVolumeMetter> KDSRecordingGraph::volumeMeter() const
{
    std::lock_guard lock(fFiltersLock);
    return fMeter;
}

std::shared_ptr<OzAutoGainFilter> KDSRecordingGraph::autoGain() const
{
    std::lock_guard lock(fFiltersLock);
    return fAutoGain;
}

std::shared_ptr<KAudioMixer> KDSRecordingGraph::mixer() const
{
    std::lock_guard lock(fFiltersLock);
    return fMixer;
}

std::shared_ptr<KSrcPlayer> KDSRecordingGraph::srcPlayer() const
{
    std::lock_guard lock(fFiltersLock);
    return fSrcPlayer;
}

std::shared_ptr<media::BaseFilter> KDSRecordingGraph::renderer() const
{
    std::lock_guard lock(fFiltersLock);
    return fRenderer;
}

RecordingGraphState KDSRecordingGraph::state()
{
    media::FilterState state = media::FilterState::Stopped;
    // A timeout of zero asks for the state without waiting for a change to finish. The result code
    // is not looked at; if the call leaves the variable alone, the answer is Stopped.
    fGraph.getState(std::chrono::milliseconds(0), state);
    switch (state) {
    case media::FilterState::Running:
        return RecordingGraphState::Running;
    case media::FilterState::Paused:
        return RecordingGraphState::Paused;
    default:
        return RecordingGraphState::Stopped;
    }
}

// In mode 0 the WAV writer hears of the pause before the graph changes state. The other modes have
// nothing to tell beforehand and just pause the graph.
HRESULT KDSRecordingGraph::pause(std::int32_t mode)
{
    if (mode == 0)
        if (const auto writer = wavWriter())
            writer->notifyPause();
    return fGraph.pause();
}

HRESULT KDSRecordingGraph::run()
{
    return fGraph.run();
}

// The result is that of the graph's stop; waiting for the notices does not change it.
HRESULT KDSRecordingGraph::stop()
{
    const HRESULT hr = fGraph.stop();
    // What the run told as it stopped (a writer that could not finish its file) is told before
    // the recorder reports the stop: never as a failure of the next recording.
    fGraph.awaitNotices();
    return hr;
}

// Has the WAV writer close its files in mode 0, then waits in every mode, so that whatever the
// closing reported has been delivered when this returns.
void KDSRecordingGraph::closeFiles(std::int32_t mode)
{
    if (mode == 0)
        if (const auto writer = wavWriter())
            writer->closeFiles();
    fGraph.awaitNotices();
}

HRESULT KDSRecordingGraph::clear()
{
    const HRESULT hr = fGraph.clear();
    // The next run is built only once the last one has told all it had to: its error path
    // would stop the next run.
    fGraph.awaitNotices();
    return hr;
}

// Empties the writer fields, so that later controls find no writer: getPosition() in mode 0 then
// gives E_FAIL. The ASF writer is let go in every mode, the WAV writer in mode 0 alone. A writer
// is destroyed here only if nothing else, such as the graph, still owns it.
void KDSRecordingGraph::releaseWriters(std::int32_t mode)
{
    std::shared_ptr<media::AsfWriterFilter> asfWriter;
    std::shared_ptr<CWavWriter> wavWriter;
    {
        std::lock_guard lock(fFiltersLock);
        asfWriter = std::move(fAsfWriter);
        if (mode == 0)
            wavWriter = std::move(fWavWriter);
    }
    // Dropped here, outside the lock: a writer that leaves the last graph completes its file.
}

// A step made to fail gives E_FAIL just like a real failure would be reported, and the callers
// turn either into the code of their own step.
HRESULT KDSRecordingGraph::addFilter(
    Step step, const std::shared_ptr<media::BaseFilter>& filter, const char* name)
{
    if (failsAt(step))
        return E_FAIL;
    return fGraph.addFilter(filter, name);
}

HRESULT KDSRecordingGraph::connect(Step step, media::BaseFilter& upstream, media::BaseFilter& downstream)
{
    if (failsAt(step))
        return E_FAIL;
    return fGraph.connectFilters(upstream, downstream);
}

// Connects the microphone with an explicit format instead of leaving the choice to the pins. The
// formats are tried in order and the first that connects wins, so the caller lists the preferred
// one first.
HRESULT KDSRecordingGraph::connectCapture(
    media::SourceFilter& capture, KVolumeMetter& meter, const std::vector<media::MediaType>& formats)
{
    if (failsAt(Step::ConnectCapture))
        return E_FAIL;
    media::Pin* out = nullptr;
    media::Pin* in = nullptr;
    HRESULT hr = dshow::findUnconnectedPin(capture, media::PinDirection::Output, out);
    if (media::succeeded(hr))
        hr = dshow::findUnconnectedPin(meter, media::PinDirection::Input, in);
    if (media::failed(hr))
        return hr;
    for (const media::MediaType& format : formats) {
        hr = fGraph.graph().connect(*out, *in, &format);
        if (media::succeeded(hr))
            return hr;
    }
    // With no format accepted, this is the failure of the last one tried.
    return hr;
}

// Adds the filters first and connects them afterwards, from the microphone towards the writer. The
// outputs come before the capture connection because the WMA profile decides which channel count
// the microphone is asked for. Each filter is stored in its field before it is added to the graph.
HRESULT KDSRecordingGraph::build(const RecordingSetup& setup)
{
    // Filters of an earlier dubbing run must not stay behind: setDubbFactor(), setMonitor() and
    // setLoop() act on whatever the fields hold.
    if (setup.mode != 1)
        releaseDubBranch();
    // The WMA modes write (and the dubbing mode also reads) through FFmpeg: without it they are
    // refused for what they are, before a step of the graph fails for it in other words.
    if (setup.mode != 0) {
        std::string why;
        if (!platform::wmf::ff::loads(&why)) {
            platform::com::trace(why);
            return ZAVREC_E_FFMPEG_LOAD;
        }
    }

    // Capture filter: the device's id is what the sound layer's list calls its moniker.
    std::shared_ptr<media::SourceFilter> capture;
    // A step made to fail leaves the pointer null, the same as a device that cannot be opened, so
    // one check below covers both. The null is stored as well, which drops the capture filter of
    // an earlier build.
    if (!failsAt(Step::BindCapture))
        capture = media::CaptureDeviceList::createFilter(setup.deviceMoniker);
    {
        std::lock_guard lock(fFiltersLock);
        fCapture = capture;
    }
    if (!capture)
        return ZAVREC_E_BIND_CAPTURE_DEVICE;
    if (media::failed(addFilter(Step::AddCapture, capture, kCaptureName)))
        return ZAVREC_E_ADD_CAPTURE_FILTER;

    // This only creates and adds the filters of the dub branch. They are wired in
    // connectDubBranch(), once the gain and the ASF writer exist.
    if (setup.mode == 1)
        if (const HRESULT hr = buildDubBranch(setup); media::failed(hr))
            return hr;

    std::shared_ptr<KVolumeMetter> meter;
    if (media::failed(KVolumeMetter::CreateInstance(meter)) || !meter)
        return ZAVREC_E_ADD_VOLUME_METER;
    // The event is optional; without one the meter is simply not given any.
    if (setup.volumeEvent)
        meter->setVolumeEvent(setup.volumeEvent);
    {
        std::lock_guard lock(fFiltersLock);
        fMeter = meter;
    }
    if (media::failed(addFilter(Step::AddVolumeMeter, meter, kMeterName)))
        return ZAVREC_E_ADD_VOLUME_METER;

    std::vector<media::MediaType> captureFormats;
    if (setup.mode == 0) {
        if (const HRESULT hr = buildWavOutput(setup, meter); media::failed(hr))
            return hr;
        captureFormats.push_back(media::MediaType::pcm(kWavCaptureRate, 1, 16));
    } else {
        // buildWmaOutput() sets this from the profile, so it has to run before the formats are
        // listed.
        std::uint16_t channels = 1;
        if (const HRESULT hr = buildWmaOutput(setup, channels); media::failed(hr))
            return hr;
        if (setup.mode == 1) {
            // The encoder brings the mix down to the profile's channels.
            captureFormats.push_back(media::MediaType::pcm(kWmaCaptureRate, kDubChannels, 16));
        } else {
            // The profile's channel count first; the encoder mixes or spreads the other one.
            const std::uint16_t other = channels == 1 ? 2 : 1;
            // A mono profile tries 1 channel and then 2, a stereo profile 2 and then 1. A
            // microphone that offers just one of the layouts can still be connected.
            captureFormats.push_back(media::MediaType::pcm(kWmaCaptureRate, channels, 16));
            captureFormats.push_back(media::MediaType::pcm(kWmaCaptureRate, other, 16));
        }
    }

    if (media::failed(connectCapture(*capture, *meter, captureFormats)))
        return ZAVREC_E_CONNECT_FIRST;

    if (setup.mode == 0) {
        // buildWavOutput() has stored this writer a moment ago. It is used here without a test for
        // null, so releaseWriters() must not run while a graph is being built.
        const auto writer = wavWriter();
        if (media::failed(connect(Step::ConnectWriter, *meter, *writer)))
            return ZAVREC_E_CONNECT_WRITER;
    } else {
        std::shared_ptr<OzAutoGainFilter> gain;
        std::shared_ptr<media::AsfWriterFilter> writer;
        {
            std::lock_guard lock(fFiltersLock);
            gain = fAutoGain;
            writer = fAsfWriter;
        }
        // From here the two WMA paths part: with dubbing the gain feeds the mixer, otherwise it
        // feeds the writer directly.
        if (media::failed(connect(Step::ConnectAutoGain, *meter, *gain)))
            return ZAVREC_E_CONNECT_AUTO_GAIN;
        if (setup.mode == 1) {
            if (const HRESULT hr = connectDubBranch(); media::failed(hr))
                return hr;
        } else if (media::failed(connect(Step::ConnectWriter, *gain, *writer))) {
            return ZAVREC_E_CONNECT_WRITER;
        }
    }

    // The error callback goes in with every graph built, as the last step before the pause.
    fGraph.setErrorCallback(&fErrors);
    return S_OK;
}

// Creates the WAV writer, adds it to the graph and gives it its settings. It is not connected
// here; build() does that once the microphone is joined to the meter.
HRESULT KDSRecordingGraph::buildWavOutput(
    const RecordingSetup& setup, const std::shared_ptr<KVolumeMetter>& meter)
{
    std::shared_ptr<CWavWriter> writer;
    if (failsAt(Step::CreateWavWriter) || media::failed(CWavWriter::CreateInstance(writer)) || !writer)
        return ZAVREC_E_WAV_WRITER;
    writer->setAudioBoost(setup.audioBoost);
    {
        std::lock_guard lock(fFiltersLock);
        fWavWriter = writer;
    }
    if (media::failed(addFilter(Step::AddWavWriter, writer, kWavWriterName)))
        return ZAVREC_E_WAV_WRITER;
    if (failsAt(Step::SetWavFileName) || media::failed(writer->SetFileName(setup.targetFile, nullptr)))
        return ZAVREC_E_SET_FILE_NAME;
    writer->setPreprocessorOptions(setup.denoise, setup.autoGain, setup.targetLevel);
    // A bare pointer gives the writer no share in the meter. It is fMeter, set by build() before
    // this call, that keeps the meter alive.
    writer->setVolumeMetter(meter.get());
    writer->setAppend(setup.append ? 1 : 0);
    // An empty name means there is no original file, and the writer is then not told of one.
    if (!setup.wavFileOriginal.empty())
        writer->setWavFileOriginal(setup.wavFileOriginal);
    return S_OK;
}

// Creates the gain and the ASF writer and reports through channels how many the profile wants.
// channels is set on success alone; after a failure it still has the caller's value.
HRESULT KDSRecordingGraph::buildWmaOutput(const RecordingSetup& setup, std::uint16_t& channels)
{
    std::shared_ptr<OzAutoGainFilter> gain;
    if (media::failed(OzAutoGainFilter::CreateInstance(gain)) || !gain)
        return ZAVREC_E_ADD_AUTO_GAIN;
    gain->setOptions(setup.denoise, setup.autoGain, setup.targetLevel);
    {
        std::lock_guard lock(fFiltersLock);
        fAutoGain = gain;
    }
    if (media::failed(addFilter(Step::AddAutoGain, gain, kAutoGainName)))
        return ZAVREC_E_ADD_AUTO_GAIN;

    std::shared_ptr<media::AsfWriterFilter> writer;
    if (!failsAt(Step::CreateAsfWriter)) {
        // Lack of memory leaves the pointer null, so the check below answers it with the same code
        // as a step made to fail.
        try {
            writer = std::make_shared<media::AsfWriterFilter>();
        } catch (const std::bad_alloc&) {
        }
    }
    if (!writer)
        return ZAVREC_E_CREATE_ASF_WRITER;
    {
        std::lock_guard lock(fFiltersLock);
        fAsfWriter = writer;
    }
    if (media::failed(addFilter(Step::AddAsfWriter, writer, kAsfWriterName)))
        return ZAVREC_E_ADD_ASF_WRITER;

    const std::filesystem::path profileFile = interface_arguments::pathOf(setup.profile);
    platform::wmf::WmProfile profile;
    // The loader's own code is passed on unchanged, so the recorder can tell a profile that did
    // not load from one the writer refused, which gives ZAVREC_E_PROFILE_CONFIGURE.
    if (const ResultCode rc = loadWmaProfile(profileFile, profile); rc != 0)
        return rc;
    if (failsAt(Step::ConfigureAsfWriter) || media::failed(writer->configureFilterUsingProfile(profile)))
        return ZAVREC_E_PROFILE_CONFIGURE;
    if (failsAt(Step::SetAsfFileName)
        || media::failed(writer->setFileName(interface_arguments::pathOf(setup.targetFile))))
        return ZAVREC_E_SET_FILE_NAME;
    // Brought to 1 or 2, because build() derives the second format from it: a profile with 6
    // channels counts as 2, one with 0 as 1.
    channels = profile.channels >= 2 ? 2 : 1;
    return S_OK;
}

// Creates the player, tee, speaker and mixer of the dubbing mode and adds them in that order,
// still unconnected. The speaker's volume is saved here, and silenced when monitoring is off,
// before anything can be heard.
HRESULT KDSRecordingGraph::buildDubBranch(const RecordingSetup& setup)
{
    std::shared_ptr<KSrcPlayer> player;
    if (media::failed(KSrcPlayer::CreateInstance(player)) || !player)
        return ZAVREC_E_DUBB_SOURCE;
    {
        std::lock_guard lock(fFiltersLock);
        fSrcPlayer = player;
    }
    // An empty name is taken: the player then delivers silence.
    if (failsAt(Step::SetDubbSource))
        return ZAVREC_E_DUBB_SOURCE;
    // E_POINTER is let through for the empty name; another failure ends the build.
    if (const HRESULT hr = player->SetFileName(setup.dubbSource, nullptr);
        media::failed(hr) && hr != E_POINTER)
        return ZAVREC_E_DUBB_SOURCE;
    if (media::failed(addFilter(Step::AddSrcPlayer, player, kSrcPlayerName)))
        return ZAVREC_E_ADD_SRC_PLAYER;
    player->setLoop(setup.loop);

    std::shared_ptr<media::InfiniteTee> tee;
    try {
        tee = std::make_shared<media::InfiniteTee>();
    } catch (const std::bad_alloc&) {
        return ZAVREC_E_ADD_INF_TEE;
    }
    {
        std::lock_guard lock(fFiltersLock);
        fInfTee = tee;
    }
    if (media::failed(addFilter(Step::AddInfTee, tee, kInfTeeName)))
        return ZAVREC_E_ADD_INF_TEE;

    // The speakers: the sound layer's renderer, or whatever a program or test installed.
    const media::AudioRendererFactory factory = media::defaultAudioRendererFactory();
    // Both an empty factory and one that returns null leave no speaker, and the check below
    // refuses the recording for it.
    std::shared_ptr<media::BaseFilter> speaker = factory ? factory() : nullptr;
    {
        std::lock_guard lock(fFiltersLock);
        fRenderer = speaker;
    }
    if (!speaker || media::failed(addFilter(Step::AddRenderer, speaker, kRendererName)))
        return ZAVREC_E_DSOUND_RENDERER;
    {
        std::lock_guard volumeLock(fVolumeLock);
        // Here a speaker without a volume control fails the build, because monitoring could not be
        // switched off. setMonitor() is more lenient and answers S_OK for it.
        media::BasicAudio* audio = failsAt(Step::RendererVolume) ? nullptr : speaker->basicAudio();
        fMuted = false;
        // The volume has to be read before it is silenced: fSavedVolume is what setMonitor() puts
        // back later.
        if (!audio || media::failed(audio->getVolume(fSavedVolume)))
            return ZAVREC_E_RENDERER_VOLUME;
        if (!setup.monitor) {
            if (media::failed(audio->putVolume(media::VOLUME_SILENT)))
                return ZAVREC_E_RENDERER_VOLUME;
            fMuted = true;
        }
    }

    std::shared_ptr<KAudioMixer> audioMixer;
    if (media::failed(KAudioMixer::CreateInstance(audioMixer)) || !audioMixer)
        return ZAVREC_E_ADD_AUDIO_MIXER;
    audioMixer->setSecondInputLevel(setup.dubbFactor);
    audioMixer->setMainInputLevel(setup.audioBoost);
    {
        std::lock_guard lock(fFiltersLock);
        fMixer = audioMixer;
    }
    if (media::failed(addFilter(Step::AddMixer, audioMixer, kMixerName)))
        return ZAVREC_E_ADD_AUDIO_MIXER;
    return S_OK;
}

// Wires the dub branch: gain to mixer to ASF writer, and player to tee, whose outputs go to the
// mixer's second input and to the speaker. The pointers are copied under the lock and used after
// it, so the lock is not held while filters connect. They are taken as present, since
// buildDubBranch() and buildWmaOutput() must both have succeeded.
HRESULT KDSRecordingGraph::connectDubBranch()
{
    std::shared_ptr<OzAutoGainFilter> gain;
    std::shared_ptr<media::AsfWriterFilter> writer;
    std::shared_ptr<KSrcPlayer> player;
    std::shared_ptr<media::InfiniteTee> tee;
    std::shared_ptr<media::BaseFilter> speaker;
    std::shared_ptr<KAudioMixer> audioMixer;
    {
        std::lock_guard lock(fFiltersLock);
        gain = fAutoGain;
        writer = fAsfWriter;
        player = fSrcPlayer;
        tee = fInfTee;
        speaker = fRenderer;
        audioMixer = fMixer;
    }
    // The microphone goes to the mixer's own input, never to "Audio In".
    media::Pin* gainOut = nullptr;
    // The pins are named explicitly because the mixer has two inputs with separate levels:
    // audioBoost or the automatic gain governs this one, the dub factor the other. Swapped inputs
    // would let each control change the wrong sound.
    if (failsAt(Step::ConnectMixer)
        || media::failed(dshow::findUnconnectedPin(*gain, media::PinDirection::Output, gainOut))
        || media::failed(fGraph.graph().connect(*gainOut, audioMixer->input())))
        return ZAVREC_E_CONNECT_SECOND;
    if (media::failed(connect(Step::ConnectWriter, *audioMixer, *writer)))
        return ZAVREC_E_CONNECT_WRITER;
    if (media::failed(connect(Step::ConnectSrcPlayer, *player, *tee)))
        return ZAVREC_E_CONNECT_SRC_PLAYER;
    // The mixer's output is taken, so the first free output of the tee goes to "Audio In".
    if (failsAt(Step::ConnectTeeMixer)
        || media::failed(fGraph.graph().connect(*tee->outputs().front(), audioMixer->secondInput())))
        return ZAVREC_E_CONNECT_TEE_MIXER;
    // The tee's first output is taken by the mixer by now, so this connection needs a further one.
    if (media::failed(connect(Step::ConnectTeeRenderer, *tee, *speaker)))
        return ZAVREC_E_CONNECT_TEE_RENDERER;
    return S_OK;
}

// Moves the filters of the dub branch into locals, which leaves the fields null; the controls for
// dubbing then find nothing to act on.
void KDSRecordingGraph::releaseDubBranch()
{
    std::shared_ptr<KSrcPlayer> player;
    std::shared_ptr<media::InfiniteTee> tee;
    std::shared_ptr<media::BaseFilter> speaker;
    std::shared_ptr<KAudioMixer> audioMixer;
    {
        // Where both locks are held, fVolumeLock is taken first. Code that takes them the other
        // way round could deadlock with this. fMuted is reset under the volume lock because it
        // describes the speaker that is leaving.
        std::lock_guard volumeLock(fVolumeLock);
        std::lock_guard lock(fFiltersLock);
        fMuted = false;
        player = std::move(fSrcPlayer);
        tee = std::move(fInfTee);
        speaker = std::move(fRenderer);
        audioMixer = std::move(fMixer);
    }
    // Released here, outside the locks: the player joins the threads of its own graph.
}

// Sets the dub's share in the recording and its loudness in the speaker from the same factor. The
// mixer goes first and keeps the new level even if the speaker then fails. Without a dub branch
// the result is S_OK.
HRESULT KDSRecordingGraph::setDubbFactor(double factor)
{
    // A mixer that throws is reported by the recorder with its own code.
    if (const auto audioMixer = mixer())
        audioMixer->setSecondInputLevel(factor);
    const auto speaker = renderer();
    if (!speaker)
        return S_OK;
    // Taken after renderer() has let go of fFiltersLock, which keeps to the order of the locks in
    // releaseDubBranch().
    std::lock_guard volumeLock(fVolumeLock);
    media::BasicAudio* audio = speaker->basicAudio();
    if (!audio)
        return ZAVREC_E_DSOUND_RENDERER;
    if (media::failed(audio->putVolume(dubbFactorToVolume(factor))))
        return ZAVREC_E_RENDERER_PUT_VOLUME;
    // The factor's volume is heard now, and is what monitoring off saves next.
    fMuted = false;
    return S_OK;
}

// Switches the speaker between silence and the saved volume; the recording's mix is not touched.
// Without a dub branch, or with a speaker that has no volume control, it answers S_OK.
HRESULT KDSRecordingGraph::setMonitor(bool monitor)
{
    const auto speaker = renderer();
    media::BasicAudio* audio = speaker ? speaker->basicAudio() : nullptr;
    if (!audio)
        return S_OK;
    std::lock_guard volumeLock(fVolumeLock);
    // There is work in two cases: monitoring on while muted, and monitoring off while not muted.
    // The test also protects the saved volume, since a second switch-off would otherwise save the
    // silence itself.
    if (monitor != fMuted)
        return S_OK; // the speaker already is as asked
    // If the volume cannot be put back, fMuted stays true, so the same call can be made again.
    if (monitor) {
        const HRESULT hr = audio->putVolume(fSavedVolume);
        if (media::succeeded(hr))
            fMuted = false;
        return hr;
    }
    long volume = 0;
    if (const HRESULT hr = audio->getVolume(volume); media::failed(hr))
        return hr;
    const HRESULT hr = audio->putVolume(media::VOLUME_SILENT);
    // The state changes only after the speaker has really gone silent. With a volume of -600,
    // fSavedVolume becomes -600 and the next switch-on restores it; after a failure both fields
    // are as before.
    if (media::succeeded(hr)) {
        fSavedVolume = volume;
        fMuted = true;
    }
    return hr;
}

void KDSRecordingGraph::setLoop(bool loop)
{
    if (const auto player = srcPlayer())
        player->setLoop(loop);
}

HRESULT KDSRecordingGraph::setDubbSource(const std::u16string& path)
{
    // Without a dub branch the path waits for the next mode-1 recording.
    const auto player = srcPlayer();
    if (!player)
        return S_OK;
    // The result is handed back as it is, E_POINTER included, unlike in buildDubBranch().
    return player->SetFileName(path, nullptr);
}

// In mode 0 the writer knows the position, in the other modes the meter does. The output is set to
// 0 first, so it has a value on failure too.
HRESULT KDSRecordingGraph::getPosition(std::int32_t mode, double& milliseconds)
{
    milliseconds = 0.0;
    if (mode == 0) {
        const auto writer = wavWriter();
        // A missing writer is an error in mode 0, while a missing meter in the other modes gives
        // S_OK with position 0.
        if (!writer)
            return E_FAIL;
        milliseconds = writer->getPosition();
        return S_OK;
    }
    const auto meter = volumeMeter();
    if (!meter)
        return S_OK;
    return meter->getPosition(&milliseconds);
}

HRESULT KDSRecordingGraph::getVolume(double& volume)
{
    volume = 0.0;
    const auto meter = volumeMeter();
    // S_FALSE counts as success, so a caller that must tell "no meter" from a volume of 0 has to
    // compare the result with S_OK.
    if (!meter)
        return S_FALSE;
    return meter->getVolume(&volume);
}

// Returns 0 without a meter. The meter's result code is dropped, so a failure cannot be told from
// silence here.
double KDSRecordingGraph::peakAmplitude()
{
    double peak = 0.0;
    if (const auto meter = volumeMeter())
        meter->getPeakLevel(&peak);
    return peak;
}

// In mode 0 the writer does the preprocessing and audioBoost is not used. In the other modes the
// gain filter takes the options and the mixer, if there is one, gets a matching level: with a
// boost of 2.5 it is set to 1.0 while the automatic gain is on and to 2.5 while it is off.
void KDSRecordingGraph::setPreprocessorOptions(
    std::int32_t mode, bool denoise, bool autoGain, std::int32_t targetLevel, double audioBoost)
{
    if (mode == 0) {
        if (const auto writer = wavWriter())
            writer->setPreprocessorOptions(denoise, autoGain, targetLevel);
        return;
    }
    if (const auto gain = this->autoGain())
        gain->setOptions(denoise, autoGain, targetLevel);
    // The automatic gain sets the microphone's level itself; a boost on top would overdrive it.
    if (const auto audioMixer = mixer())
        audioMixer->setMainInputLevel(autoGain ? 1.0 : audioBoost);
}

// Applies the boost where the mode has a place for it: in the WAV writer for mode 0, on the
// mixer's microphone input when there is a dub branch.
void KDSRecordingGraph::setAudioBoost(std::int32_t mode, double value)
{
    // The WMA modes boost in the mixer of the dub branch; without one there is nothing to tell.
    if (mode == 0) {
        if (const auto writer = wavWriter())
            writer->setAudioBoost(value);
    } else if (const auto audioMixer = mixer()) {
        audioMixer->setMainInputLevel(value);
    }
}

// Works for WAV recordings alone: in other modes, or without a writer, the call is dropped without
// a sign to the caller.
void KDSRecordingGraph::continueRecordingAt(std::int32_t mode, std::int64_t position, bool stopNow)
{
    if (mode == 0)
        if (const auto writer = wavWriter())
            writer->continueRecordingAt(position, stopNow);
}

// Like continueRecordingAt(), this is passed to the WAV writer in mode 0 and dropped otherwise.
void KDSRecordingGraph::appendWavFileAt(
    std::int32_t mode, const std::u16string& source, std::int64_t position)
{
    if (mode == 0)
        if (const auto writer = wavWriter())
            writer->appendWavFileAt(source, position);
}

} // namespace zavrec
