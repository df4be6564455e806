#pragma once

#include "shell/ShellExport.h"

namespace tellora {

// The first run of a user: recording options, the file types the installation allows us to take
// over, and the settings of older versions brought up to date. Every start also makes sure our
// desktop entries and MIME type are in place.
class TELLORA_SHELL_EXPORT StartupResources {
public:
    // Clears the needs-audio-set-up flag, reads the accessibility level, and on the first run
    // (no Initialized value) does the set-up and marks it done with "7.4.0". An association that
    // fails is logged to "StartUpU" and the next one follows.
    static void initializeResources();
    static bool needsAudioSetup();
    static void setNeedsAudioSetup(bool value);
    // Root AccessibilityLevel as read by initializeResources; 0 before.
    static int accessibilityLevel();
    // PreferredEncoding's old texts ("default", "foto") become format numbers and "email" goes;
    // a value already of another type ends it silently.
    static void migratePreferredEncoding();
};

} // namespace tellora
