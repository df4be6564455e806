#pragma once

#include "shell/TrayPageAdjustEvent.h"
#include "sounds/IPlaylist.h"
#include "viewer/ViewerExport.h"

#include <QObject>
#include <QSize>

namespace tellora {

class SoundMgrState;

// The photo viewer has no tray of pages. This stand-in answers the tray manager's questions with
// "nothing", so that shared code may ask any host window for its tray manager.
class TELLORA_VIEWER_EXPORT TrayManager : public QObject {
    Q_OBJECT
public:
    // The dimensions are ignored: there is nothing to size.
    TrayManager(QObject* owner, TTrayPageAdjustEvent onTrayPageAdjust, QSize defDimensions);

    QObject* showTray(const QString& factoryClass) { return nullptr; }
    QObject* getRecordingPage() { return nullptr; }
    QObject* getActivePage() { return nullptr; }
    bool isModal() const { return false; }
    void onStateChanged(SoundMgrState*) { }
    void onRecordingStateChanged(SoundMgrState*) { }
    void skinChanged() { }
    void playlistChanged() { }
    void hideTray() { }
    void showRecordingPage() { }
    void showAudioSetupPage() { }
    void executeAction(int, bool) { }
    void onContextPopup() { }
    void OnSelectedItemChanged(IPlaylist*) { }
    void OnContentChanged(IPlaylist*) { }
    void notifyMicLevel(double) { }

    const TTrayPageAdjustEvent& OnTrayPageAdjust() const { return fOnTrayPageAdjust; }

private:
    TTrayPageAdjustEvent fOnTrayPageAdjust;
};

} // namespace tellora
