#pragma once

#include <filesystem>

namespace platform::speech {

// Where the recogniser finds its model. The folder holds the acoustic model (sub-folder
// "en-us"), the pronunciation dictionary ("cmudict-en-us.dict") and the language model for
// dictation ("en-us.lm.bin"), laid out as Debian's pocketsphinx-en-us package installs them.
// A grammar file (JSGF) named here takes the place of the language model: dictation then
// hears only the sentences the grammar allows.
struct RecognizerConfig {
    std::filesystem::path modelFolder = "/usr/share/pocketsphinx/model/en-us";
    std::filesystem::path grammarFile;

    std::filesystem::path acousticModel() const { return modelFolder / "en-us"; }
    std::filesystem::path dictionary() const { return modelFolder / "cmudict-en-us.dict"; }
    std::filesystem::path languageModel() const { return modelFolder / "en-us.lm.bin"; }

    bool operator==(const RecognizerConfig&) const = default;
};

} // namespace platform::speech
