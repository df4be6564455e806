#pragma once

#include <cstdint>

// The recorder component's own failure codes, 0xE7FB0xxx: the low part names the failing step.
// The main program turns them into texts one by one and in groups of sixteen, and looks for
// "E7FB0126" inside error texts, so every number here is part of the interface.
// The type is HRESULT's (a signed 32-bit value); this header needs nothing else so that the
// component's inner classes can share the codes.
namespace zavrec {

using ResultCode = std::int32_t;

constexpr ResultCode zavError(std::uint32_t low)
{
    return static_cast<ResultCode>(0xE7FB0000u | low);
}

// Building the recording graph (prepareToRecord)
inline constexpr ResultCode ZAVREC_E_NO_CAPTURE_DEVICE = zavError(0x050); // no device is selected
inline constexpr ResultCode ZAVREC_E_NO_DEVICE_MONIKER = zavError(0x051); // the device has no moniker
inline constexpr ResultCode ZAVREC_E_BIND_CAPTURE_DEVICE = zavError(0x052); // the moniker gave no filter
inline constexpr ResultCode ZAVREC_E_ADD_CAPTURE_FILTER = zavError(0x053); // "Audio Capture"
inline constexpr ResultCode ZAVREC_E_ADD_SRC_PLAYER = zavError(0x054); // "Src Player"
inline constexpr ResultCode ZAVREC_E_ADD_VOLUME_METER = zavError(0x055); // "Volume Metter"
inline constexpr ResultCode ZAVREC_E_ADD_INF_TEE = zavError(0x056); // "InfTee"
// "DirectSound Renderer" cannot be added; for DubbFactor, the renderer has no volume control.
inline constexpr ResultCode ZAVREC_E_DSOUND_RENDERER = zavError(0x057);
inline constexpr ResultCode ZAVREC_E_ADD_AUDIO_MIXER = zavError(0x058); // "Audio Mixer"
inline constexpr ResultCode ZAVREC_E_ADD_ASF_WRITER = zavError(0x059); // "ASF Writer" (also wav2wma)
inline constexpr ResultCode ZAVREC_E_CREATE_ASF_WRITER = zavError(0x05A);
inline constexpr ResultCode ZAVREC_E_RENDERER_VOLUME = zavError(0x05B); // reading or muting the volume
// The ASF writer was created empty, or the profile manager cannot be created.
inline constexpr ResultCode ZAVREC_E_ASF_WRITER_EMPTY = zavError(0x05C);
inline constexpr ResultCode ZAVREC_E_WAV_WRITER = zavError(0x05F); // "WavWriter" (also the conversions)
inline constexpr ResultCode ZAVREC_E_SET_FILE_NAME = zavError(0x060); // the writer refused the output name
inline constexpr ResultCode ZAVREC_E_ADD_AUTO_GAIN = zavError(0x061); // "OzAutoGain"
inline constexpr ResultCode ZAVREC_E_CONVERSION_GRAPH = zavError(0x062); // a step of the ADPCM/PCM graphs

// Pin connections, numbered by their place in the graph
inline constexpr ResultCode ZAVREC_E_CONNECT_FIRST = zavError(0x071); // capture filter to level meter
inline constexpr ResultCode ZAVREC_E_CONNECT_SECOND = zavError(0x072); // automatic gain to mixer
inline constexpr ResultCode ZAVREC_E_CONNECT_THIRD = zavError(0x073); // third link of a conversion
inline constexpr ResultCode ZAVREC_E_CONNECT_WRITER = zavError(0x074); // into the WAV or ASF writer
inline constexpr ResultCode ZAVREC_E_CONNECT_SRC_PLAYER = zavError(0x075); // dub player to tee
inline constexpr ResultCode ZAVREC_E_CONNECT_TEE_MIXER = zavError(0x076); // tee to mixer
inline constexpr ResultCode ZAVREC_E_CONNECT_TEE_RENDERER = zavError(0x077); // tee to renderer
inline constexpr ResultCode ZAVREC_E_CONNECT_AUTO_GAIN = zavError(0x079); // level meter to automatic gain
inline constexpr ResultCode ZAVREC_E_RUN_CONVERSION = zavError(0x07F);

inline constexpr ResultCode ZAVREC_E_PAUSE = zavError(0x090); // the final pause of prepareToRecord
// The dub-source player refused DubbSource; the file to append to is not 16-bit mono PCM at the
// capture rate.
inline constexpr ResultCode ZAVREC_E_DUBB_SOURCE = zavError(0x091);
inline constexpr ResultCode ZAVREC_E_MIXER_FACTOR = zavError(0x092); // DubbFactor: the mixer failed
inline constexpr ResultCode ZAVREC_E_RENDERER_PUT_VOLUME = zavError(0x093);
inline constexpr ResultCode ZAVREC_E_AUDIO_BOOST = zavError(0x094);

// The WMA profile (.prx)
inline constexpr ResultCode ZAVREC_E_PROFILE_OPEN = zavError(0x110);
inline constexpr ResultCode ZAVREC_E_PROFILE_READ = zavError(0x111); // the file cannot be read whole
inline constexpr ResultCode ZAVREC_E_PROFILE_LOAD = zavError(0x112); // the text is not a profile
inline constexpr ResultCode ZAVREC_E_PROFILE_CONFIGURE = zavError(0x113);
inline constexpr ResultCode ZAVREC_E_PROFILE_NO_VAULT = zavError(0x114);
inline constexpr ResultCode ZAVREC_E_PROFILE_CLASS_MODE = zavError(0x115); // "MusicSpeechClassMode"
inline constexpr ResultCode ZAVREC_E_PROFILE_RECONFIG = zavError(0x116);

// Tags and MP3 encoding
inline constexpr ResultCode ZAVREC_E_MP3_TAGS_OPEN = zavError(0x121);
inline constexpr ResultCode ZAVREC_E_LAME_VERSION = zavError(0x124); // the encoder's major version is not 3
// The MP3 path cannot be handed to the encoder, or writing the info tag failed.
inline constexpr ResultCode ZAVREC_E_MP3_PATH = zavError(0x125);
inline constexpr ResultCode ZAVREC_E_LAME_LOAD = zavError(0x126); // the encoder library cannot be loaded
inline constexpr ResultCode ZAVREC_E_LAME_FUNCTION = zavError(0x127);
inline constexpr ResultCode ZAVREC_E_WMA_OPEN = zavError(0x128); // the WMA source cannot be read
inline constexpr ResultCode ZAVREC_E_OUTPUT_CREATE = zavError(0x129); // the output file cannot be created
inline constexpr ResultCode ZAVREC_E_ENCODER_INIT = zavError(0x12A);
inline constexpr ResultCode ZAVREC_E_BUFFERS = zavError(0x12B);
inline constexpr ResultCode ZAVREC_E_ENCODE_CHUNK = zavError(0x12C);
inline constexpr ResultCode ZAVREC_E_WRITE_SHORT = zavError(0x12D);
inline constexpr ResultCode ZAVREC_E_ENCODER_FLUSH = zavError(0x12E);
// Not a failure a client sees: the multi-file WMA reader's signal to go on with the next file.
inline constexpr ResultCode ZAVREC_E_NEXT_FILE = zavError(0x12F);

// FFmpeg, which the component reads and writes WMA files and ADPCM with, cannot be loaded (not
// installed, or one of its libraries is damaged): a conversion that needs it does not start.
// ZAVREC_FFMPEG_LOAD_TEXT is the component's sentence for it, for the client to show.
inline constexpr ResultCode ZAVREC_E_FFMPEG_LOAD = zavError(0x130);
inline constexpr const char* ZAVREC_FFMPEG_LOAD_TEXT
    = "FFmpeg, which reads and writes sound files, cannot be loaded: WMA and ADPCM files can neither be "
      "written nor read until its libraries (libavformat, libavcodec, libswresample, libavutil) are "
      "installed.";

inline constexpr ResultCode ZAVREC_E_NO_PLAYER = zavError(0x201); // the player object is missing
// createAvi while an AVI is open; the other AVI methods while none is open.
inline constexpr ResultCode ZAVREC_E_AVI_STATE = zavError(0x205);

} // namespace zavrec
