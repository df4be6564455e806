/*
 * Gives download tests their files, their waiting and a record of what a TDownLoadURLEx reported.
 * A test attaches a DownloadLog to the loader, starts the download, waits with waitUntil() until
 * ended() is no longer 0 and then reads the counts and the order of calls. The callbacks keep a
 * pointer to the log, so it must outlive them.
 */
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "shell/TDownLoadURLEx.h"
#include "testing/TestEnvironment.h"

namespace download_fixtures {

inline QString scratchDir(const char* hint)
{
    return QString::fromStdString(testing_support::TestEnvironment::makeScratchDir(hint).string());
}

// Without i / 509 the bytes would repeat every 256, and a block written at a wrong offset could go
// unseen. Byte 509 is (6617 + 1) & 0xFF = 218.
inline QByteArray pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    return data;
}

// A file that cannot be opened reads as empty, just like one without content.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

// Runs the event loop of the calling thread until done() holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is asked before the clock, so one that already holds succeeds even with a time
    // of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// What one download reported, recorded from whichever thread it ran on.
struct DownloadLog {
    struct Progress {
        quint32 progress, progressMax, statusCode;
    };
    mutable QMutex mutex;
    int before = 0;
    int after = 0;
    int aborted = 0;
    int abortedWithoutSender = 0;
    QList<Progress> reports;
    QList<QString> order; // "before", "progress", "after", "aborted"
    // Sets Cancel on the report with this index (0 the first); -1 never.
    int cancelAt = -1;

    void attach(tellora::TDownLoadURLEx& loader)
    {
        loader.setBeforeDownload([this](QObject*) { note("before", &before); });
        loader.setAfterDownload([this](QObject*) { note("after", &after); });
        loader.setOnDownloadAborted([this](QObject* sender) {
            // note() locks the mutex itself and QMutex is not recursive, so the lock here is taken
            // only after it has returned.
            note("aborted", &aborted);
            QMutexLocker lock(&mutex);
            if (!sender)
                ++abortedWithoutSender;
        });
        loader.setOnDownloadProgress(
            [this](QObject*, quint32 p, quint32 m, quint32 code, const QString&, bool& cancel) {
                QMutexLocker lock(&mutex);
                order << QStringLiteral("progress");
                // Compared before the report is added, so the size is this report's index; it is
                // never -1.
                cancel = reports.size() == cancelAt;
                reports << Progress { p, m, code };
            });
    }
    void note(const char* what, int* counter)
    {
        QMutexLocker lock(&mutex);
        order << QString::fromLatin1(what);
        ++*counter;
    }
    int ended() const
    {
        QMutexLocker lock(&mutex);
        return after + aborted;
    }
};

} // namespace download_fixtures
