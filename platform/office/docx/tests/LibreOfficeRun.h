#pragma once

#include <QFile>
#include <QString>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

// LibreOffice as the independent reader of what the office model writes.
namespace office_testing {

// How long one run of LibreOffice may take before it counts as hung. A conversion of a small
// document takes a second or two once its profile exists; with every core of the machine busy it
// takes many times that, and the first start of a fresh profile (which runs LibreOffice's graphics
// tests and registers its extensions) most of a minute. This bounds a hang, not the conversion.
inline constexpr std::chrono::minutes kLibreOfficeHang { 8 };

namespace detail {

// Waits for the lock on fd up to limit; false when it did not come.
inline bool lockWithin(int fd, std::chrono::milliseconds limit)
{
    auto locked = std::make_shared<std::promise<bool>>();
    std::future<bool> done = locked->get_future();
    std::thread([fd, locked] { locked->set_value(::flock(fd, LOCK_EX) == 0); }).detach();
    return done.wait_for(limit) == std::future_status::ready && done.get();
}

inline std::string profileUrl(const std::filesystem::path& folder)
{
    return "-env:UserInstallation=file://" + folder.string();
}

} // namespace detail

// The LibreOffice profile of the build's tests, made by the first run of LibreOffice of any of
// them (a conversion of a line of text, so that every first-start step is done) and shared by all
// their cases, of every program, which each run in a process of their own: a fresh profile's first
// start costs more than the conversion a test wants, most of a minute with every core busy. Cases
// that start together wait for the one that makes it. Empty, with a failure added, when it cannot
// be made.
inline std::filesystem::path preparedProfile()
{
    namespace fs = std::filesystem;
    const fs::path profiles = fs::path(TELLORA_SCREENSHOT_DIR).parent_path() / "lo-profiles";
    const fs::path profile = profiles / "prepared";
    std::error_code error;
    fs::create_directories(profiles, error);
    const int lock = ::open((profile.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        ADD_FAILURE() << "cannot lock " << profile << ": " << std::strerror(errno);
        return {};
    }
    if (!detail::lockWithin(lock, kLibreOfficeHang)) {
        ADD_FAILURE() << "another test held the LibreOffice profile " << profile << " too long";
        ::close(lock);
        return {};
    }
    if (!fs::exists(profile / "ready")) {
        const fs::path making = profiles / (profile.filename().string() + ".making");
        fs::remove_all(making, error);
        fs::remove_all(profile, error);
        const fs::path first = testing_support::TestEnvironment::makeScratchDir("lo-first");
        std::ofstream(first / "first.txt") << "A line of text.\n";
        const auto started = testing_support::runProgram(
            { "libreoffice", detail::profileUrl(making), "--headless", "--convert-to", "odt", "--outdir",
                first.string(), (first / "first.txt").string() },
            kLibreOfficeHang);
        if (started.exitCode != 0 || !fs::exists(first / "first.odt")) {
            ADD_FAILURE() << "LibreOffice's first start failed: " << started.out << started.err;
            ::close(lock);
            return {};
        }
        fs::rename(making, profile, error);
        std::ofstream(profile / "ready") << "made by the first conversion\n";
    }
    ::close(lock);
    return profile;
}

// Runs LibreOffice headless with a copy of the program's prepared profile, so that no other run
// and no user setting is shared; args follow "--headless".
inline testing_support::ProgramOutput runLibreOffice(const std::vector<std::string>& args)
{
    namespace fs = std::filesystem;
    const fs::path prepared = preparedProfile();
    if (prepared.empty())
        return {};
    const fs::path profile = testing_support::TestEnvironment::makeScratchDir("lo-profile") / "profile";
    std::error_code error;
    fs::copy(prepared, profile, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        ADD_FAILURE() << "cannot copy the LibreOffice profile " << prepared << ": " << error.message();
        return {};
    }
    std::vector<std::string> command { "libreoffice", detail::profileUrl(profile), "--headless" };
    command.insert(command.end(), args.begin(), args.end());
    return testing_support::runProgram(command, kLibreOfficeHang);
}

// Runs LibreOffice once over files, converting each into folder.
inline void convertAll(
    const char* format, const std::vector<QString>& files, const std::filesystem::path& folder)
{
    std::vector<std::string> args { "--convert-to", format, "--outdir", folder.string() };
    for (const QString& file : files)
        args.push_back(file.toStdString());
    const auto converted = runLibreOffice(args);
    ASSERT_EQ(converted.exitCode, 0) << converted.out << converted.err;
}

inline QString readText(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QString read = QString::fromUtf8(file.readAll());
    read.remove(QChar(0xfeff));
    return read;
}

} // namespace office_testing
