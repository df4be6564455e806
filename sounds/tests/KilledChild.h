#pragma once

#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/EventLoopWait.h"

#include <QDir>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <map>

// A child program of the kill tables (take_child, document_take_child), read from its start to
// its end: it says "recording <file>" once its take has recorded a second, and, counting the file
// steps of its take's end, "step <i> <call> [<path>]" for each of them and "steps <n>".
namespace take_survival {

// The lines the started child printed until it ended (killed itself or exited); onRecording runs
// once, when it says it records. A child that does not end within a minute is killed.
inline QStringList linesUntilEnded(QProcess& child, const std::function<void()>& onRecording)
{
    QStringList lines;
    bool recording = false;
    const bool ended = testing_support::processEventsUntil(
        [&] {
            child.waitForReadyRead(10);
            while (child.canReadLine()) {
                lines << QString::fromUtf8(child.readLine()).trimmed();
                if (!recording && lines.back().startsWith(QLatin1String("recording "))) {
                    recording = true;
                    onRecording();
                }
            }
            return child.state() == QProcess::NotRunning;
        },
        60000);
    EXPECT_TRUE(ended) << lines.join(u'|').toStdString();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    return lines;
}

// The steps a counting child reported: how many (-1 when it said nothing of them) and the call of
// each.
struct CountedSteps {
    int steps = -1;
    std::map<int, QString> calls;
};

inline CountedSteps countedSteps(const QStringList& lines)
{
    CountedSteps counted;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("steps ")))
            counted.steps = line.mid(6).toInt();
        else if (line.startsWith(QLatin1String("step ")))
            counted.calls[line.section(u' ', 1, 1).toInt()] = line.section(u' ', 2, 2);
    }
    return counted;
}

// After the start that followed a kill: no record is left, and a further start puts in nothing.
inline void expectNoRecordLeftAndNothingPutInAgain()
{
    EXPECT_TRUE(QDir(tellora::TakeJournal::takesFolder())
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "a record is left";
    EXPECT_TRUE(tellora::UnfinishedTakes::recover().recovered.isEmpty()) << "a take is put in once";
}

} // namespace take_survival
