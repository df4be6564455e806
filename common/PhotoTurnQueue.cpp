#include "common/PhotoTurnQueue.h"

#include <QCoreApplication>
#include <chrono>

namespace tellora::lossless_jpeg {

namespace {

// Threads enough that files which do not answer leave room for the others.
constexpr int kTurnThreads = 16;
constexpr std::chrono::seconds kLongestWriteAtQuit { 30 };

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
    return true;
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
    fChanged.wait_for(lock, kLongestWriteAtQuit, [this] { return fWriting == 0; });
    // An event loop may run again after it ended (a test's, a dialog's): turns go on then.
    fEnding = false;
}

} // namespace tellora::lossless_jpeg
