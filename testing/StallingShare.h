#pragma once

#include "testing/ExternalProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

// A share that stops answering, as an sshfs share does when its server stops: the folder source
// shown at mountPoint by the test's own FUSE file system (stalling_folder, path given by the
// build), which stop() halts (SIGSTOP): every file call on mountPoint then waits until resume().
// The destructor resumes it and takes the mount away. Call start with ASSERT_NO_FATAL_FAILURE.
class StallingShare {
public:
    StallingShare(QString program, QString source, QString mountPoint)
        : fProgram(std::move(program))
        , fSource(std::move(source))
        , fMountPoint(std::move(mountPoint))
    {
    }
    StallingShare(const StallingShare&) = delete;
    StallingShare& operator=(const StallingShare&) = delete;
    ~StallingShare()
    {
        resume();
        if (fServer.state() != QProcess::NotRunning) {
            runProgram({ "fusermount3", "-u", fMountPoint.toStdString() });
            if (!fServer.waitForFinished(10000)) {
                fServer.kill();
                fServer.waitForFinished(10000);
                runProgram({ "umount", "-l", fMountPoint.toStdString() });
            }
        }
    }

    void start()
    {
        QDir().mkpath(fMountPoint);
        fServer.setProgram(fProgram);
        fServer.setArguments({ fSource, fMountPoint });
        fServer.start();
        ASSERT_TRUE(fServer.waitForStarted(10000)) << fServer.errorString().toStdString();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!mounted()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "not mounted: " << fServer.readAllStandardError().toStdString();
            ASSERT_EQ(fServer.state(), QProcess::Running) << fServer.readAllStandardError().toStdString();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void stop()
    {
        ::kill(pid_t(fServer.processId()), SIGSTOP);
        fStopped = true;
    }
    void resume()
    {
        if (std::exchange(fStopped, false))
            ::kill(pid_t(fServer.processId()), SIGCONT);
    }
    const QString& mountPoint() const { return fMountPoint; }

private:
    // Whether the mount is in this process's table of mounts (read without touching the mount).
    bool mounted() const
    {
        std::ifstream mounts("/proc/self/mounts");
        std::string device, point, type;
        std::string rest;
        const std::string wanted = QDir(fMountPoint).absolutePath().replace(" ", "\\040").toStdString();
        while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
            if (point == wanted && type.rfind("fuse", 0) == 0)
                return true;
        }
        return false;
    }

    QString fProgram;
    QString fSource;
    QString fMountPoint;
    QProcess fServer;
    bool fStopped = false;
};

} // namespace testing_support
