#include "common/PhotoTurnQueue.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>

namespace tellora::lossless_jpeg {

namespace {

// Threads enough that files which do not answer leave room for the others.
constexpr int kTurnThreads = 16;
constexpr std::chrono::seconds kLongestWriteAtQuit { 30 };
// How long a writing turn may go without a piece written before a program that ends stops
// waiting for it: a piece of a local photo takes a fraction of this even on a busy disk.
constexpr std::chrono::milliseconds kLongestQuietWrite { 1000 };

} // namespace

PhotoTurnQueue& PhotoTurnQueue::instance()
{
    // Never destroyed: a turn may still wait on its file as the program ends.
    static auto* queue = new PhotoTurnQueue;
    return *queue;
}

PhotoTurnQueue::PhotoTurnQueue()
    : fPool(new QThreadPool)
{
    fPool->setMaxThreadCount(kTurnThreads);
    fPool->setObjectName(QStringLiteral("photo turning"));
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [this] { endForQuit(); });
}

quint64 PhotoTurnQueue::enqueue(const QString& path)
{
    std::lock_guard lock(fMutex);
    return fLines[path].next++;
}

void PhotoTurnQueue::waitForTurnOf(const QString& path, quint64 ticket)
{
    std::unique_lock lock(fMutex);
    fChanged.wait(lock, [&] { return fLines[path].serving == ticket; });
}

void PhotoTurnQueue::finish(const QString& path, quint64 ticket)
{
    {
        std::lock_guard lock(fMutex);
        Line& line = fLines[path];
        if (line.serving == ticket)
            ++line.serving;
        if (line.serving == line.next)
            fLines.erase(path);
    }
    fChanged.notify_all();
}

bool PhotoTurnQueue::beginWriting()
{
    std::lock_guard lock(fMutex);
    if (fEnding)
        return false;
    ++fWriting;
    fLastWritten = std::chrono::steady_clock::now();
    return true;
}

void PhotoTurnQueue::wroteOn()
{
    {
        std::lock_guard lock(fMutex);
        fLastWritten = std::chrono::steady_clock::now();
    }
    fChanged.notify_all();
}

void PhotoTurnQueue::endWriting()
{
    {
        std::lock_guard lock(fMutex);
        --fWriting;
    }
    fChanged.notify_all();
}

void PhotoTurnQueue::endForQuit()
{
    std::unique_lock lock(fMutex);
    fEnding = true;
    const auto latest = std::chrono::steady_clock::now() + kLongestWriteAtQuit;
    while (fWriting > 0) {
        const auto until = std::min(latest, fLastWritten + kLongestQuietWrite);
        if (std::chrono::steady_clock::now() >= until)
            break;
        fChanged.wait_until(lock, until);
    }
    // An event loop may run again after it ended (a test's, a dialog's): turns go on then.
    fEnding = false;
}

} // namespace tellora::lossless_jpeg
