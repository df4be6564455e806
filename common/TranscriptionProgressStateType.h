#pragma once

namespace tellora {

// Where a speech-to-text run stands when it reports to its listener.
enum TranscriptionProgressStateType { tpStart = 0, tpProgress = 1, tpFinished = 2 };

} // namespace tellora
