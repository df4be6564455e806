#pragma once

#include <QString>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

// The order and the end of the photo turns a program asks for. Turns of one file run one after
// the other in the order they were asked for; turns of different files do not wait for each
// other's files, so a photo on a share that does not answer holds up only its own turns. Only the
// turning itself, which holds a photo's coefficients, is done one at a time; reading the photo
// and writing its turn are not. A program that ends waits for the turns that are writing their
// photo while their writing goes on, never for one waiting on its file.
namespace tellora::lossless_jpeg {

class PhotoTurnQueue {
public:
    static PhotoTurnQueue& instance();

    QThreadPool& pool() { return *fPool; }

    // A place in the line of path's turns, taken where the turn is asked for.
    quint64 enqueue(const QString& path);
    // Waits until the turns of path asked for before ticket have ended.
    void waitForTurnOf(const QString& path, quint64 ticket);
    void finish(const QString& path, quint64 ticket);

    // Taken by a turn while it holds a photo's coefficients and writes: false while the program
    // ends, and the turn is then not made.
    bool beginWriting();
    // Told by a turn each time a piece of its photo was written.
    void wroteOn();
    void endWriting();
    // For a program that ends: those writing are waited for while their writing goes on, and no
    // other turn starts writing meanwhile. A share that stops answering mid-write holds the end up
    // for a moment only (kLongestQuietWrite without a piece written); the working file it leaves
    // is swept at the next turn in that folder, and the photo stays as it was.
    void endForQuit();

    // One turn's coefficients at a time.
    std::mutex& turning() { return fTurning; }

private:
    PhotoTurnQueue();

    QThreadPool* fPool;
    std::mutex fMutex;
    std::condition_variable fChanged;
    struct Line {
        quint64 next = 0;
        quint64 serving = 0;
    };
    std::map<QString, Line> fLines;
    int fWriting = 0;
    // When a turn last began writing or wrote a piece.
    std::chrono::steady_clock::time_point fLastWritten;
    bool fEnding = false;
    std::mutex fTurning;
};

} // namespace tellora::lossless_jpeg
