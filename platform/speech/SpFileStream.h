#pragma once

#include <filesystem>

namespace platform::speech {

// A sound file as the recogniser's input: opened for reading, handed to the recogniser as
// its audio input stream, closed when the stream has been heard.
class SpFileStream {
public:
    // Opens the file for reading. Throws SpeechError when it is missing or cannot be read; a
    // stream that was open is closed first.
    void open(const std::filesystem::path& file);
    void close();

    bool isOpen() const { return fOpen; }
    const std::filesystem::path& fileName() const { return fFile; }

private:
    std::filesystem::path fFile;
    bool fOpen = false;
};

} // namespace platform::speech
