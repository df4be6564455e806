#pragma once

#include "sounds/WizardLauncher.h"

#include <memory>
#include <vector>

// Installs itself as the process-wide wizard launcher for the life of a test and keeps every
// wizard start and every mail sent.
class RecordingWizardLauncher : public tellora::WizardLauncher {
public:
    struct Sent {
        tellora::ISoundTrackPtr sound;
        QString upFront;
    };

    static std::shared_ptr<RecordingWizardLauncher> install()
    {
        auto launcher = std::make_shared<RecordingWizardLauncher>();
        tellora::WizardLauncher::setInstance(launcher);
        return launcher;
    }

    void startWizard(const tellora::WizardStart& start) override { started.push_back(start); }
    bool sendSound(const tellora::ISoundTrackPtr& sound, const QString& upFront) override
    {
        sent.push_back({ sound, upFront });
        return sendAnswer;
    }

    std::vector<tellora::WizardStart> started;
    std::vector<Sent> sent;
    bool sendAnswer = true;
};
