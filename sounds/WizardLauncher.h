#pragma once

#include "sounds/ISoundTrack.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace tellora {

// The wizards' process variants.
enum TWizardProcess : int {
    wpExport = 0,
    wpFacebook = 1,
    wpEmail = 2,
    wpUpload = 3,
    wpRecOptions = 4,
    wpGetLame = 5,
    wpMenu = 6,
    wpDontCare = 7,
};

// One wizard start: a wizard window owned by owner, a manager of the variant with these sounds,
// started at firstStep (startWith) or, when firstStep is empty, at the variant's own first step
// (start), and the window shown without waiting.
struct TELLORA_SOUNDS_EXPORT WizardStart {
    QWidget* owner = nullptr;
    TWizardProcess variant = wpDontCare;
    QString firstStep;
    std::vector<ISoundTrackPtr> sounds;
};

// How the windows and playlists start wizards and send a recording by mail. The wizards' own subsystem
// installs the real service; until then the installed one beeps. Tests install a recording fake.
class TELLORA_SOUNDS_EXPORT WizardLauncher {
public:
    virtual ~WizardLauncher();
    virtual void startWizard(const WizardStart& start) = 0;
    // Sends one recording through the desktop's mail client with upFront before the mail body
    // (empty when none); answers whether the mail went out now.
    virtual bool sendSound(const ISoundTrackPtr& sound, const QString& upFront) = 0;

    // The process-wide service. Never null.
    static std::shared_ptr<WizardLauncher> instance();
    // Null puts the beeping stand-in back.
    static void setInstance(std::shared_ptr<WizardLauncher> launcher);
};

} // namespace tellora
