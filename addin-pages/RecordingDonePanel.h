#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace tellora {

class IZavForm;
class OzBiColorTransButton;
class TOzSpeedButton;
class ZavSkin;

// "Next actions" on the recording page's Title tab once a take has ended: e-mail the recording
// (or, for webmail users, copy its path or its mail text for the browser), upload it to the
// social network, and save it as a Flash movie when it has photos. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT RecordingDonePanel : public QFrame {
    Q_OBJECT
public:
    // Inside aOwner at the bounds; the Flash button shows when the host's sound has photos now.
    RecordingDonePanel(QWidget* aOwner, IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight);

    void skinChanged(const ZavSkin& skin);
    // The buttons as wide as their captions, the texts beside them after them and as large as
    // they are drawn, the rows below clear of the e-mail hint.
    void fitTexts();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TOzSpeedButton* button(const ZavSkin& skin, const char* name, const char* caption, int tag, int top);
    QLabel* besideLabel(const char* name, TOzSpeedButton* button, const QString& text, int narrower = 0);
    // As wide as its text up to the panel's edge (less the room it leaves there), as high as its
    // lines, right of its button.
    void placeBesideLabel(QLabel* label, TOzSpeedButton* button);
    void placeRadioButtons();
    // The e-mail texts by the webmail setting, the radio buttons with it.
    void showWebmailChoice();
    // Wraps the e-mail hint to the panel's width and keeps the rows below clear of it.
    void placeEmailHint();
    void emailClick();
    void webmailClick();
    void runTag(QWidget* control);

    IZavForm& fDlg;
    QLabel* lblDone = nullptr;
    TOzSpeedButton* btnEmail = nullptr;
    QLabel* lblEmail = nullptr;
    TOzSpeedButton* btnFacebook = nullptr;
    QLabel* lblFacebook = nullptr;
    OzBiColorTransButton* icoFacebook = nullptr;
    QCheckBox* checkWebmail = nullptr;
    QRadioButton* rbFilePath = nullptr;
    QRadioButton* rbBodyText = nullptr;
    TOzSpeedButton* btnSaveToFlash = nullptr;
    QLabel* lblSaveToFlash = nullptr;
};

} // namespace tellora
