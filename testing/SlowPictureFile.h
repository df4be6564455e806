#pragma once

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {

// A picture file that arrives as slowly as the test lets it: a named pipe the test writes a JPEG
// start and then zeros into, a mebibyte at a time, on a thread of its own, as far as the test
// allows (allow), at most kMost bytes. The reader holds the pace too (each write waits until it is
// read), so how much was written tells how far the read went, and a reader that reached the
// allowance waits in its read as on a slow disk. The writing ends when the reader closes the
// file, or at kMost for a reader that reads on to the end. It stands for a photo on a network
// share or a USB stick, read by the same calls.
class SlowPictureFile {
public:
    static constexpr qint64 kMost = qint64(256) << 20;

    SlowPictureFile(const QString& path, qint64 allowed)
        : fPath(path)
        , fAllowed(allowed)
    {
        QFile::remove(path);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        fWriter = std::thread([this] { write(); });
    }
    ~SlowPictureFile()
    {
        {
            const std::lock_guard lock(fMutex);
            fGiveUp = true;
        }
        fMore.notify_all();
        // A writer still waiting for a reader to open the pipe is let go.
        const int reader = ::open(QFile::encodeName(fPath).constData(), O_RDONLY | O_NONBLOCK);
        fWriter.join();
        if (reader >= 0)
            ::close(reader);
    }
    const QString& path() const { return fPath; }
    // Lets the writing go on up to bytes.
    void allow(qint64 bytes)
    {
        {
            const std::lock_guard lock(fMutex);
            fAllowed = bytes;
        }
        fMore.notify_all();
    }
    qint64 written() const { return fWritten; }
    // True once the writing ended: the reader closed the pipe, or everything was written.
    bool ended() const { return fEnded; }
    bool readerClosed() const { return fReaderClosed; }

private:
    void write()
    {
        // A write to a pipe nobody reads any more fails with EPIPE instead of ending the process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(QFile::encodeName(fPath).constData(), O_WRONLY);
        if (fd >= 0) {
            std::vector<char> piece(1 << 20, 0);
            memcpy(piece.data(), "\xFF\xD8\xFF\xE0", 4);
            for (;;) {
                qint64 room = 0;
                {
                    std::unique_lock lock(fMutex);
                    fMore.wait(lock, [this] { return fGiveUp || fWritten < std::min(fAllowed, kMost); });
                    if (fGiveUp)
                        break;
                    room = std::min(fAllowed, kMost) - fWritten;
                }
                const ssize_t n
                    = ::write(fd, piece.data(), size_t(std::min<qint64>(room, qint64(piece.size()))));
                if (n < 0) {
                    fReaderClosed = errno == EPIPE;
                    break;
                }
                fWritten += n;
                piece[0] = piece[1] = piece[2] = piece[3] = 0;
                if (fWritten >= kMost)
                    break;
            }
            ::close(fd);
        }
        fEnded = true;
    }

    QString fPath;
    std::atomic<qint64> fWritten { 0 };
    std::atomic_bool fEnded { false };
    std::atomic_bool fReaderClosed { false };
    std::mutex fMutex;
    std::condition_variable fMore;
    qint64 fAllowed; // under fMutex
    bool fGiveUp = false; // under fMutex
    std::thread fWriter;
};

} // namespace testing_support
