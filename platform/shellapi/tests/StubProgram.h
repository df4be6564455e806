#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Stands in for a program that we start: a tiny sh script that sends its argument list back to the
// test through a FIFO, so the test sees exactly the bytes that arrived, one entry per argument.
// The test keeps the FIFO open for reading and writing, so the script never blocks on it and a
// start that never happens shows up as a timeout, not a hang.
class StubProgram {
public:
    StubProgram(const QString& folder, const QString& name)
        : fPath(folder + u'/' + name)
        , fFifo(folder + u'/' + name + QStringLiteral(".argv"))
    {
        QDir().mkpath(folder);
        const QByteArray fifo = QFile::encodeName(fFifo);
        ::unlink(fifo.constData());
        if (::mkfifo(fifo.constData(), 0600) != 0)
            throw std::runtime_error("cannot make the FIFO of a stub program");
        fFd = ::open(fifo.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fFd < 0)
            throw std::runtime_error("cannot open the FIFO of a stub program");
        QFile script(fPath);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write a stub program");
        // The count first, so the reader knows when one start's list is complete.
        script.write("#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > " + shellQuoted(fifo) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~StubProgram()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    StubProgram(const StubProgram&) = delete;
    StubProgram& operator=(const StubProgram&) = delete;

    const QString& path() const { return fPath; }

    // The arguments of the next start as raw bytes; nothing when no start arrived in time.
    std::optional<std::vector<QByteArray>> waitForRawArguments(
        std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto list = takeRecord())
                return list;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd pfd { fFd, POLLIN, 0 };
            if (::poll(&pfd, 1, static_cast<int>(left.count())) > 0) {
                char chunk[4096];
                const ssize_t n = ::read(fFd, chunk, sizeof chunk);
                if (n > 0)
                    fBuffer.append(chunk, n);
            }
        }
    }

    std::optional<QStringList> waitForArguments(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto raw = waitForRawArguments(timeout);
        if (!raw)
            return std::nullopt;
        QStringList list;
        for (const QByteArray& arg : *raw)
            list << QString::fromUtf8(arg);
        return list;
    }

private:
    static QByteArray shellQuoted(const QByteArray& text)
    {
        QByteArray quoted = text;
        quoted.replace("'", "'\\''");
        return '\'' + quoted + '\'';
    }

    std::optional<std::vector<QByteArray>> takeRecord()
    {
        std::vector<QByteArray> fields;
        qsizetype pos = 0;
        for (;;) {
            const qsizetype end = fBuffer.indexOf('\0', pos);
            if (end < 0)
                return std::nullopt;
            fields.push_back(fBuffer.mid(pos, end - pos));
            pos = end + 1;
            if (fields.size() == static_cast<size_t>(fields.front().toInt()) + 1)
                break;
        }
        fBuffer.remove(0, pos);
        fields.erase(fields.begin());
        return fields;
    }

    QString fPath;
    QString fFifo;
    int fFd = -1;
    QByteArray fBuffer;
};
