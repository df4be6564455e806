#pragma once

#include <string>

namespace platform::com {

// The component's trace: one line per step of a conversion, per graph event, per segment
// change, on standard output. Off by default, so a program that hosts the component keeps its
// output clean; TELLORA_TRACE=1 in the environment (read once) or setTraceEnabled turns it on.
// Lines from several threads never mix.
void setTraceEnabled(bool enabled);
bool traceEnabled();
void trace(const std::string& line);

} // namespace platform::com
