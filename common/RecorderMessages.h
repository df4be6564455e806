#pragma once

// The window messages of the recorder client and the editing workers (WM_USER is 0x0400). They
// are posted to the messenger window (TFoMessenger) and to the workers' progress windows as
// WindowMessageEvent, whose event type is the message number.
namespace tellora {

inline constexpr int WM_USER = 0x0400;

// WParam: the HRESULT; LParam: the context (0 audio error, 1001-1999 playback, 2000 and more an
// audio file that failed to open, 2100 an unreadable header).
inline constexpr int WM_RECORDER_ERROR = 0x04FE;
// WParam: the level as an integer.
inline constexpr int WM_RECORDER_LEVEL = 0x0500;
// WParam: the TRecorderState in its low byte.
inline constexpr int WM_RECORDER_STATE = 0x0502;
inline constexpr int WM_PLAYBACK_COMPLETED = 0x0504;
inline constexpr int WM_CLIP_PLAYBACK_COMPLETED = 0x0506;
// WParam: the kind (UploadProgressMessageType, or 0 with a tick count, 99 when a long phase
// begins); LParam: the amount.
inline constexpr int WM_WORKER_PROGRESS = 0x050E;

} // namespace tellora
