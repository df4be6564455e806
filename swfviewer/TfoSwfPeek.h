#pragma once

#include "swfviewer/SwfviewerExport.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tellora {

class TShockwaveFlashEx;

// SwfPeek's window: one movie in a window of the size asked for, File > Open and File > Save
// as (a copy of the shown local movie). Panel1 says why a movie cannot be shown; while a movie
// is fetched from an address a strip says so, with Stop (or Esc) to give up.
class TELLORA_SWFVIEWER_EXPORT TfoSwfPeek : public QMainWindow {
    Q_OBJECT
public:
    // The program's arguments as the raw bytes it was given (without the program name).
    explicit TfoSwfPeek(const QList<QByteArray>& arguments = {}, QWidget* parent = nullptr);

    void loadFromCommandLine(const QList<QByteArray>& arguments);
    void loadMovie(QString path, int width, int height);

    // The blocking parts, replaceable by tests: the open and save dialogs (empty: cancelled)
    // and the beep.
    std::function<QString(QWidget* owner)> askOpenFile;
    std::function<QString(QWidget* owner)> askSaveFile;
    std::function<void()> beep;

    void openFile();
    void saveAs();

    TShockwaveFlashEx* flash() const { return fFlash; }
    QAction* saveAsAction() const { return fSaveAs; }
    QFrame* panel() const { return Panel1; }
    QString panelText() const;
    QFrame* loadingPanel() const { return fLoading; }
    QString loadingText() const;
    QPushButton* stopButton() const { return fStop; }

    static QString stripFilePrefix(const QString& movie);

private:
    void showLoadError(const QString& reason);
    void showLoading(const QString& url);

    TShockwaveFlashEx* fFlash = nullptr;
    QAction* fSaveAs = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnGoToWebSite = nullptr;
    QFrame* fLoading = nullptr;
    QLabel* fLoadingText = nullptr;
    QPushButton* fStop = nullptr;
};

} // namespace tellora
