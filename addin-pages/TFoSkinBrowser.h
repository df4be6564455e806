#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "addin-pages/SkinBrowserRules.h"
#include "platform/web/BrowserControl.h"

#include <QUrl>
#include <QUuid>
#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace tellora {

// The small browser in which skins and sound effects are chosen: the catalogue site's pages and
// our local catalogue pages. Addresses on the site that select something or run a command (see
// SkinBrowserRules) are caught before they leave the computer and carried out here, when the
// page that asked for them may: our local pages, the site's own page (a frame inside it holds
// anybody's page, and may navigate the whole page: on a web page, what counts is the document
// that started the navigation), the program itself. On the site's page, what changes the user's
// files, starts a program or opens a window is carried out only for the navigation the user's
// click or key started, once: the page's script is not the user. A choice that was carried out
// closes the window. While the window is open, a skin identifier copied to
// the clipboard (from the skin applet) is taken up by itself for 30 minutes. Freed when closed;
// its place is kept under the "Windows" settings. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT TFoSkinBrowser : public QWidget {
    Q_OBJECT
public:
    // Opens url; callers show the window.
    TFoSkinBrowser(QWidget* AOwner, const QUrl& url);
    ~TFoSkinBrowser() override;

    // One tick of the clipboard watch (every 200 ms while it runs).
    void Timer1Timer();
    bool isWatchingClipboard() const;
    // The skin identifier on the system clipboard; null when there is none.
    static QUuid readSkinIdFromClipboard();
    // The command after "cmd="; true cancels the navigation.
    bool executeCommand(const QString& cmd);
    // Puts the skin on the recorder window and, when idle, into the selected sound; true when
    // the choice was taken (the window may close).
    bool applySkinId(const QUuid& id);
    // The dialog to type or paste an identifier in, shown modeless.
    QDialog* showSkinIdDialog();

    platform::web::BrowserControl* browser() const { return fBrowser; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // True cancels the navigation; mainFrame false for a frame inside the page.
    bool browserBeforeNavigate2(const QUrl& url, bool mainFrame);
    bool carryOutNavigation(const QUrl& url, bool mainFrame);
    // The request of a navigation of the page shown, about to leave; true holds it back.
    bool browserBeforeRequest(const platform::web::BrowserControl::Request& request);
    // An address the site's rules turn into an action, asked for by a page that may; true when it
    // was carried out (the navigation goes no further).
    bool carryOutAction(const skin_browser_rules::Navigation& navigation, const QUrl& url);
    void browserDocumentComplete(const QUrl& url, bool ok);
    void browserNavigateError(const QUrl& url);
    void btnPrevClick(bool back);
    bool handleShowSkin(const QString& query);
    // A web page a local page of ours opens: cancelled and opened by the browser itself.
    bool reopenFromLocalPage(const QUrl& url);
    bool selectItem(const QString& query);
    // The sound "sound1" of items for the recording page: a library file at once, a missing one
    // downloaded first. False without a "sound1".
    bool selectSoundEffect(const QStringList& items);
    void skinIdDialogClick(QDialog* dialog, bool ok);
    void startWatch();
    void stopWatch();
    void release();
    void translate();
    QStringList localFolders() const;

    QWidget* Panel1 = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QLineEdit* edUrl = nullptr;
    QPushButton* btnClose = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* lblStatus = nullptr;
    platform::web::BrowserControl* fBrowser = nullptr;
    QTimer* Timer1 = nullptr;
    int fWatchTicks = 0;
    // The address the browser opens for a local page, let through once.
    QUrl fLetThrough;
    // Actions a web page navigated to, judged once their requests are about to leave.
    QList<QUrl> fAwaitingRequest;
    // Set from a navigation of the page we cancelled until the engine reports its end.
    bool fCancelledLoadEnding = false;
    bool fReleased = false;
};

} // namespace tellora
