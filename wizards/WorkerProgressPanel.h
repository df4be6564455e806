#pragma once

#include "wizards/WizardsExport.h"

#include "common/WindowMessageEvent.h"

#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace tellora {

// The progress a photo or shrink worker reports in a wizard step: a bar, a status line, the
// images and sounds done of their totals, the bytes written and a red error line. The labels are
// the step's children (object names pbProgress, lblStatus, lblImages, lblSounds, lblBytes,
// lblError); the panel keeps the counts.
class TELLORA_WIZARDS_EXPORT WorkerProgressPanel {
public:
    // Places the controls on step from top downwards.
    WorkerProgressPanel(QWidget* step, int top);

    // Counts back to 0: "0 [audioFiles]" sounds, "0 [imageFiles]" images, bytes "0", no status,
    // the bar at position of maximum, the error line hidden.
    void reset(int audioFiles, int imageFiles, int maximum, int position);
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
