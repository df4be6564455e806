#pragma once

#include "shell/ShellExport.h"

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tellora {

// The bar of the progress window after a tick: maximum and position.
struct TELLORA_SHELL_EXPORT DownloadBarRange {
    int maximum;
    int position;
    bool operator==(const DownloadBarRange&) const = default;
};

// How a tick sets the bar from the last report. With exact reports both values are taken as
// they stand. Otherwise a download that reports no size (lastMax <= 0) keeps the maximum
// 100000 above the bytes received; a report whose progress equals its maximum (the end, or a
// total the source does not know) leaves a maximum that still covers the progress and else
// lifts it 100000 above; any other report is taken as it stands.
TELLORA_SHELL_EXPORT DownloadBarRange downloadBarRange(
    bool advancedCalcProgress, int lastProgress, int lastMax, int currentMaximum);

// A small always-on-top window with the address being fetched, a progress bar and "Cancel".
// Reports may come from any thread: they store the values and post the tick to the window, which
// updates its bar on the main thread. "Cancel" raises a flag, which the download's next progress
// report answers, and stops the download at once through the handler the download gave. The
// window does not close itself when the download ends.
class TELLORA_SHELL_EXPORT TFoDownloadProgress : public QWidget {
public:
    TFoDownloadProgress(QWidget* aOwner, const QString& aURL, const QString& aFile);
    ~TFoDownloadProgress() override;

    // The caller reports exact positions and maxima.
    bool AdvancedCalcProgress() const { return fAdvancedCalcProgress; }
    void setAdvancedCalcProgress(bool value) { fAdvancedCalcProgress = value; }
    bool Cancelled() const { return fCancel; }
    // Runs on the window's thread when the user presses "Cancel"; empty for none.
    void setOnCancel(std::function<void()> handler) { fOnCancel = std::move(handler); }

    // Stores the values, sets cancel as the user asked and posts the tick. Any thread.
    void onDownloadProgress(QObject* sender, quint32 progress, quint32 progressMax, quint32 statusCode,
        const QString& statusText, bool& cancel);
    // Posts the tick. Any thread.
    void onDownloadStarted(QObject* sender);

protected:
    bool event(QEvent* e) override;

private:
    void updateProgressBar();

    QString fFile;
    QString fUrl;
    // Written by the download's thread, read by the window's; a stale value only delays the
    // bar or the cancel by one report.
    std::atomic<bool> fAdvancedCalcProgress { false };
    std::atomic<int> fLastProgress { 25 };
    std::atomic<int> fLastMax { 100 };
    std::atomic<bool> fCancel { false };
    std::function<void()> fOnCancel;

    QLabel* lblFormTitle;
    QLabel* lblUrl;
    QProgressBar* pbDownload;
    QPushButton* btnCancel;
};

} // namespace tellora
