#pragma once

#include "common/UserDialogs.h"
#include "testing/FileStepFaults.h"

#include <QString>

#include <cstdio>
#include <vector>

// What a child program of the take tests would show its user, printed on standard output as a line
// "report <text>" (its line ends as spaces), and the file steps it counted, for the test that
// started it to read.
namespace take_survival {

inline void report(const QString& text)
{
    std::printf("report %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
    std::fflush(stdout);
}

// The messages a user would read in a box; a question takes its last button.
class PrintedDialogs final : public tellora::UserDialogs {
public:
    void showMessage(tellora::MessageKind, const QString& text) override { report(text); }
    tellora::DialogButton askQuestion(tellora::MessageKind, const QString& text,
        const std::vector<tellora::DialogButton>& buttons, tellora::DialogButton) override
    {
        report(text);
        return buttons.back();
    }
    void restoreCursor() override { }
};

// The steps counted since fileSteps was armed, as "step <i> <call> <path>" each and "steps <n>".
inline void printSteps(testing_support::FileStepFaults& fileSteps)
{
    fileSteps.disarm();
    const auto steps = fileSteps.steps();
    for (std::size_t i = 0; i < steps.size(); ++i)
        std::printf("step %zu %s %s\n", i, platform::files::nameOf(steps[i].call), steps[i].path.c_str());
    std::printf("steps %d\n", static_cast<int>(steps.size()));
}

} // namespace take_survival
