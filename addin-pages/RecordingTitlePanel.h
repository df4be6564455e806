#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tellora {

class IZavForm;
class TOzSpeedButton;
class ZavSkin;

// The Title tab of the recording page: title, speaker and privacy of the sound being recorded.
// While the take is prepared, runs or pauses every change goes into the sound at once (and with
// it into the file when the take is saved); once it has ended a change waits for "Update" or the
// Enter key, which write the stored file's header; during review and playback a change is undone.
// The speaker typed last is remembered as "DefaultAuthor". The options and the next actions are
// placed inside the panel below its fields. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT RecordingTitlePanel : public QFrame {
    Q_OBJECT
public:
    // On dlg's form at the bounds, showing the title and speaker of the host's sound.
    RecordingTitlePanel(IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight);

    // Larger edits for users who asked for them (accessibility level 1).
    void accessibleCreate();
    // Every control but the Update button.
    void showComponents();
    // Where the panels below the fields start.
    int getNextControlTopPosition() const;
    // The fields show the sound manager's current sound; empty without one.
    void synchronizeFields();
    // The fields take a title or speaker the sound got elsewhere; an edit begun here and not
    // yet saved stays while the sound keeps what it had.
    void followSound();
    void skinChanged(const ZavSkin& skin);
    // The captions as high as their texts are drawn, or as wide where they stand on one line.
    void fitTexts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Field { Title, Author, Private };
    void fieldChanged(Field field);
    void showUpdateButton(QWidget* beside);
    void save();
    void hideUpdateButton();
    void setEditsItalic(bool italic);

    IZavForm& fDlg;
    QLabel* lblTitle = nullptr;
    QLineEdit* edTitle = nullptr;
    QLabel* lblAuthor = nullptr;
    QLineEdit* edAuthor = nullptr;
    QCheckBox* checkPrivate = nullptr;
    QLabel* imgPrivate = nullptr;
    QLabel* lblPrivateC = nullptr;
    QLabel* lblPrivate = nullptr;
    TOzSpeedButton* btnHeaderUpdate = nullptr;
    // The sound's title and speaker as the fields last took them.
    QString fShownTitle;
    QString fShownAuthor;
};

} // namespace tellora
