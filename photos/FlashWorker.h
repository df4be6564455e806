#pragma once

#include "photos/PhotosExport.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "common/IFileInfo.h"
#include "common/SelfFreeingWorker.h"
#include "common/TFoMessenger.h"
#include "sounds/ISoundTrackList.h"

namespace tellora {

class FlashMakerBase;
class TFoDownloadProgress;

// Builds one Flash movie on its own thread while a progress window shows how far it has come,
// and opens the result in the movie viewer when asked. Made on the main thread (which also makes
// the recorder client the conversions need), set up, started; it frees itself after its
// terminate handler. A build that runs out of memory is tried again with a new maker, four
// attempts in all; any other error ends it and is kept as ErrorMessage. Cancel in the progress
// window stops the build at its next report and deletes what was written.
class TELLORA_PHOTOS_EXPORT FlashWorker : public SelfFreeingWorker {
public:
    static constexpr int kAttempts = 4;

    // Throws Exception "TargetFile must be specified. It can not be empty." for a null target.
    FlashWorker(const std::vector<IFileInfoPtr>& imageFiles, const std::vector<IFileInfoPtr>& audioFiles,
        int showWidth, int showHeight, int fps, const IFileInfoPtr& targetFile);
    ~FlashWorker() override;

    ISoundTrackListPtr Sounds() const { return fSounds; }
    // Keeps the list; the progress end becomes 1 + the sum over the sounds of (1 + their photos).
    void setSounds(const ISoundTrackListPtr& value);
    // The stage asked for; after the build the movie's own.
    QPoint Dimensions() const { return { fWidth, fHeight }; }
    void setDimensions(QPoint value);
    IFileInfoPtr Target() const { return fTargetFile; }
    bool OpenOnFinish() const { return fOpenOnFinish; }
    void setOpenOnFinish(bool value) { fOpenOnFinish = value; }
    QString EmailUpFront() const { return fEmailUpFront; }
    void setEmailUpFront(const QString& value) { fEmailUpFront = value; }
    IFileInfoPtr StartImage() const { return fStartImage; }
    void setStartImage(const IFileInfoPtr& value) { fStartImage = value; }
    int ProgressSteps() const { return fProgressSteps; }
    // True once a movie has been written whole.
    bool Succeeded() const { return fSucceeded; }
    TFoDownloadProgress* ProgressWindow() const { return fProgressMonitor.data(); }

    // How the viewer is started (the viewer program by default); tests record the calls.
    using Launcher = std::function<bool(const QString& file, int width, int height)>;
    static void setLauncher(Launcher launcher);
    // Runs before each attempt on the worker's thread; tests inject failures through it.
    using AttemptHook = std::function<void(int attempt)>;
    static void setAttemptHook(AttemptHook hook);

    // The maker's progress callback: moves the bar; false once Cancel was pressed.
    bool reportProgress(UploadProgressMessageType kind, int amount);

protected:
    void Execute() override;

private:
    void build(int attempt);
    void finished();
    void deletePartialResult() const;

    QPointer<TFoDownloadProgress> fProgressMonitor;
    std::vector<IFileInfoPtr> fImageFiles;
    std::vector<IFileInfoPtr> fAudioFiles;
    ISoundTrackListPtr fSounds;
    int fWidth;
    int fHeight;
    int fFps;
    int fProgressSteps;
    std::atomic<int> fProgressPosition { 0 };
    IFileInfoPtr fTargetFile;
    std::unique_ptr<FlashMakerBase> fFlash;
    bool fOpenOnFinish = false;
    QString fEmailUpFront;
    IFileInfoPtr fStartImage;
    std::atomic<bool> fCancelled { false };
    // Set once the movie is being written: a cancelled build deletes only from then on.
    std::atomic<bool> fWriting { false };
    bool fSucceeded = false;
};

} // namespace tellora
