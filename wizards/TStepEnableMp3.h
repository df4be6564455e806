#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

#include <QPointer>
#include <QProcess>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tellora {

// The MP3 encoder set-up: why the suite ships no MP3 encoder, the user's confirmation that using
// one is lawful for them, then either an existing encoder library chosen by the user or the
// distribution's libmp3lame installed through the desktop's package installer. Nothing is
// downloaded and loaded by the suite itself: the encoder comes only from the distribution's
// signed package, under our own interface library. Either way the library becomes the encoder
// setting, MP3 the preferred format of new recordings, and the step returns to the step that
// opened it (or the wizard closes when it was the first).
class TELLORA_WIZARDS_EXPORT TStepEnableMp3 : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;
    ~TStepEnableMp3() override;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    // A tick of the endless activity bar while the installer works.
    void onProgress(WindowMessageEvent& msg) override;
    void onOkButtonClicked() override;
    void onCancelButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    void showLegalText();
    void checkAcceptClick();
    void btnActivateClick();
    // Asks the desktop's package installer for the distribution's libmp3lame package.
    void btnDownloadClick();
    bool installing() const { return fLoader; }

    // The package the installer is asked for.
    static QString encoderPackage();

private:
    void stepBar();
    void onDownloadDone(bool installerSucceeded);
    // Stops waiting for the installer's call and gives the step its buttons back.
    void endInstallerWait();
    // The library becomes the setting and MP3 the preference; then the way back.
    void useEncoder(const QString& library);
    // A chosen file still being checked no longer counts.
    void dropChoice();

    QString fPreviousStep;
    QPointer<QProcess> fLoader;
    QTimer* fTicker = nullptr;

    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* checkAccept = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* btnActivate = nullptr;
    QPushButton* btnDownload = nullptr;
    QProgressBar* progress1 = nullptr;
    QLabel* lblError = nullptr;
    QLabel* lblChoice = nullptr;
    // The number of the latest choice of a file, and whether it is being checked.
    int fChoice = 0;
    bool fChecking = false;
};

} // namespace tellora
