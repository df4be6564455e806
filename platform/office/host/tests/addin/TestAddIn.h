#pragma once

#include "platform/com/Guid.h"

// The tiny add-in the office program's tests load: it writes what happens to it, one line each,
// into the file named by OFFICE_TEST_ADDIN_LOG.
inline constexpr CLSID CLSID_TestAddIn = platform::com::makeGuid("{73A8F149-8858-4A6C-8757-8E96E5B33D35}");
inline constexpr char kTestAddInProgId[] = "Tellora.TestAddIn";
inline constexpr char kTestBarButtonTag[] = "{2F0C55A1-7E57-4B1D-9E13-7E5BA4B07A61}";
