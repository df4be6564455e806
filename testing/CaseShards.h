#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace testing_support {

// The rows of a long table case (a fault or a kill at every step of a road) run in several
// processes of the test program at once: the case, run whole, starts itself kShards times with
// TELLORA_CASE_SHARD set, each over the rows n where n % kShards is its own, and fails with what a
// shard said where one failed. A row's run mostly waits (on a child program, a recorder's threads,
// the event loop), so the shards share the cores where the rows would take turns. Every process
// runs in a temporary home of its own (TestEnvironment), so shards never meet.
class CaseShards {
public:
    static constexpr int kShards = 4;

    // This process's shard, or -1 where it runs the case whole (and starts the shards).
    static int own()
    {
        const char* shard = std::getenv(kVariable);
        return shard && *shard ? std::atoi(shard) : -1;
    }

    // Whether this process runs row n.
    static bool runs(int n)
    {
        const int shard = own();
        return shard < 0 || n % kShards == shard;
    }

    // Runs the current case in kShards processes and waits for them all. In a program's whole
    // rerun (<program>.whole, which runs every case once more in one process, so that a case that
    // leans on what an earlier one left fails there) it skips instead: its shards would be fresh
    // processes with homes of their own, which meet nothing an earlier case left, so they would
    // only repeat the case's own run.
    static void runTheCurrentCase()
    {
        if (inWholeRun())
            GTEST_SKIP() << "its rows run in processes of their own: the case's own run runs them";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString filter
            = QStringLiteral("--gtest_filter=%1.%2")
                  .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
        std::vector<std::unique_ptr<QProcess>> shards;
        for (int shard = 0; shard < kShards; ++shard) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kVariable), QString::number(shard));
            process->setProcessEnvironment(env);
            process->start(QStringLiteral("/proc/self/exe"), { filter });
            shards.push_back(std::move(process));
        }
        for (int shard = 0; shard < kShards; ++shard) {
            QProcess& process = *shards[shard];
            // No limit of its own: ctest's limit on the case stops a hang.
            const bool ended = process.waitForFinished(-1);
            const QByteArray said = process.readAll();
            EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                << "shard " << shard << " of " << kShards << " failed:\n"
                << said.toStdString();
        }
    }

    // Whether this process is a program's whole rerun: ctest's <program>.whole sets the variable.
    static bool inWholeRun()
    {
        const char* whole = std::getenv(kWholeRun);
        return whole && *whole && std::string_view(whole) != "0";
    }

private:
    static constexpr const char* kVariable = "TELLORA_CASE_SHARD";
    static constexpr const char* kWholeRun = "TELLORA_WHOLE_RUN";
};

} // namespace testing_support
