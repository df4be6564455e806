#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QFrame>
#include <QRect>
#include <QString>

class QComboBox;
class QLabel;
class QTextEdit;

namespace tellora {

class AudioBoostPanel;
class IZavForm;
class OzBiColorTransButton;
class SoundMgrState;
class TOzSpeedButton;
class VuMeter;
class ZavSkin;

enum AudioSetupPhase {
    aspInit,
    aspPlaybackStarted,
    aspPlaybackStopped,
    aspRecordingStarted,
    aspRecordingStopped
};

// The Audio tab of the options page: a speaker test and a microphone test in steps. The memo
// with the current instruction (a red bar at its top) moves to the step the user is at; after a
// test recording it judges the loudest sample and may suggest a boost. The tests are the host
// window's own play, stop and record actions; the panel follows the sound manager's states the
// page forwards. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT AudioSetUpPanel : public QFrame {
    Q_OBJECT
public:
    // The tops of the rows (their number labels) and of the memo in a phase.
    struct Layout {
        int memo = 0;
        int speakers = 0;
        int play1 = 0, play2 = 0;
        int microphone = 0, microphoneList = 0;
        int rec1 = 0, rec2 = 0, rec3 = 0;
        int boost = 0;
        bool operator==(const Layout&) const = default;
    };
    // titleGrowth: how much higher than at the ordinary size the section titles are drawn; what
    // stands below a title moves down by as much.
    static Layout layoutFor(AudioSetupPhase phase, int titleGrowth = 0);
    // The boost that would bring a take's loudest sample up: trunc(45000 / amplitude) / 5, at
    // most 6.0.
    static double suggestedBoost(int amplitude);
    // The memo after a test recording: empty without a take longer than 0.01 s.
    static QString levelVerdict(double takeSeconds, int amplitude);
    // "DEFAULT", the devices, "NONE"; only "NONE" without devices.
    static QStringList microphoneItems(const QStringList& devices);

    // On the host's form (parent) at bounds.
    AudioSetUpPanel(QWidget* parent, IZavForm& dlg, const QRect& bounds);
    ~AudioSetUpPanel() override;

    AudioSetupPhase phase() const { return fPhase; }
    void notifyMicLevel(double level);
    // 900 to 999 are refused; any other action is the host window's.
    void executeAction(int actionId);
    void skinChanged(const ZavSkin& skin);
    void onStateChanged(SoundMgrState* newState);
    void translate();
    // The row captions' column as wide as its widest caption, the titles as high as they are
    // drawn, the buttons as wide as their captions; the rows placed for them.
    void fitTexts();

private:
    void placeRows();
    void showVerdict();
    QString memoPrompt() const;

    IZavForm& fDialog;
    AudioSetupPhase fPhase = aspInit;
    bool fPlaybackTested = false;
    bool fRecordingTestStarted = false;
    QTextEdit* memoHelp = nullptr;
    QFrame* shapeBorder = nullptr;
    TOzSpeedButton* btnPlayback = nullptr;
    OzBiColorTransButton* btnPlay = nullptr;
    OzBiColorTransButton* btnStopPlay = nullptr;
    OzBiColorTransButton* btnRecord = nullptr;
    OzBiColorTransButton* btnStopRecord = nullptr;
    TOzSpeedButton* btnRecording = nullptr;
    VuMeter* fVuMeter = nullptr;
    AudioBoostPanel* panBoost = nullptr;
    QComboBox* comboMicrophone = nullptr;
    QLabel* lblInstructions = nullptr;
    QLabel* lblTestPlayback = nullptr;
    TOzSpeedButton* btnSpeakerSetup = nullptr;
    TOzSpeedButton* btnMicSetup = nullptr;
    QLabel *lblPlay1 = nullptr, *lblPlay2 = nullptr, *lblRec1 = nullptr, *lblRec2 = nullptr,
           *lblRec3 = nullptr;
    QLabel *lblMic = nullptr, *lblMic2 = nullptr, *lblAdjustBoost = nullptr;
};

} // namespace tellora
