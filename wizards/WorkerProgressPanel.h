#pragma once

#include "wizards/WizardsExport.h"

#include "common/WindowMessageEvent.h"

#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace tellora {

class WizardManager;

// The progress a photo or shrink worker reports in a wizard step: a bar, a status line, the
// images and sounds done of their totals, the bytes written and a red error line. The labels are
// the step's children (object names pbProgress, lblStatus, lblImages, lblSounds, lblBytes,
// lblError); the panel keeps the counts.
class TELLORA_WIZARDS_EXPORT WorkerProgressPanel {
public:
    // Places the controls on step from top downwards.
    WorkerProgressPanel(QWidget* step, int top);

    // Counts back to 0 for the wizard's sounds and photos: "0 [n]" sounds, "0 [m]" images, bytes
    // "0", no status, the error line hidden; the bar's end m + n + 4 (2 more for a movie), its
    // position 2, past the sounds with soundsDone.
    void reset(const WizardManager& mgr, bool soundsDone);
    // A WM_WORKER_PROGRESS message: kind 0 adds images and steps, 1 sounds and steps, 2 steps, 3
    // bytes; any other kind changes no count. Then everything is shown again.
    void onWorkerProgress(const WindowMessageEvent& msg);
    void setStatus(const QString& text);
    void setPosition(int position);
    // The message in the red line, status "Error".
    void showError(const QString& msg);
    void setBytesVisible(bool visible);

    // "1023" below 1024 bytes, else whole kilobytes and " kb".
    static QString bytesText(qint64 bytes);

private:
    void show();

    QProgressBar* pbProgress;
    QLabel* lblStatus;
    QLabel* lblImagesCaption;
    QLabel* lblImages;
    QLabel* lblSoundsCaption;
    QLabel* lblSounds;
    QLabel* lblBytesCaption;
    QLabel* lblBytes;
    QLabel* lblError;
    int fAudioFiles = 0;
    int fImageFiles = 0;
    int numImages = 0;
    int numAudio = 0;
    int numSteps = 0;
    qint64 sumBytes = 0;
};

} // namespace tellora
