#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "sounds/IPlaylist.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <vector>

class QLabel;
class QWidget;

namespace tellora {

class IZavForm;
class SoundMgrState;
class ZavSkin;

// Where a page's panel stands on the host's form: right of the side area, below the page title.
constexpr int kPageLeft = 402;
constexpr int kPageContentTop = 134;

// One page of the recorder window's tray. A page is no widget of its own: the controls it makes
// lie directly on the host's form (the form is their parent), but the page owns them, in the order
// it made them, and frees them from the last to the first when it goes. The tray manager ends a
// page only through release. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT AbstractPage : public QObject {
    Q_OBJECT
public:
    // The page belongs to dialog's form and is visible, with no controls yet.
    explicit AbstractPage(IZavForm& dialog);
    ~AbstractPage() override;

    bool visible() const { return fVisible; }
    // showComponents for true, hideComponents for false.
    void setVisible(bool value);
    // Space the page keeps below the side bar; 0 for every page of this system.
    int SideHeight() const { return fSideHeight; }
    // A playlist page that stays in the tray, hidden, while a take runs.
    bool DisplayWhenRecording() const { return fDisplayWhenRecording; }

    virtual int getMinHeight() { return 600; }
    virtual void notifyMicLevel(double level);
    // The skin on every control the page owns, in the order they were made.
    virtual void skinChanged(const ZavSkin& skin);
    virtual void playListChanged(const IPlaylistPtr& newPlaylist);
    virtual void translate() { }
    virtual bool isModal() { return false; }
    // With async the host runs the action from its event loop, otherwise at once.
    virtual void executeAction(int actionId, bool async);
    // Shows the owned controls; nothing when the page is visible already.
    virtual void showComponents();
    // Hides the owned controls; nothing when the page is hidden already.
    virtual void hideComponents();
    virtual void onStateChanged(SoundMgrState* newState);
    // The head has shown the sound's title and speaker anew: they may have changed.
    virtual void soundTitleShown() { }
    virtual void onContextPopup(QObject* sender, QPoint mousePos, bool& handled);
    // Places the page's texts for the size they are drawn at: a text in a place made for the
    // ordinary size grows to what it needs, or wraps, and what stands beside or below it moves
    // along; at the ordinary size everything keeps its place. The host calls it whenever the
    // size of its texts changed.
    virtual void fitTexts() { }
    // The controls made since the host last sized its texts take the size its skin asks for, and
    // the page fits them: once the page, or a part of it built on first need, is complete.
    void followHostTextSize();
    // Ends the page. Its controls disappear at once, but the page and its controls are freed
    // only when the running event is over: a page's own button may close the tray from its
    // click, and that click must not return into a freed button.
    virtual void release();

    IZavForm& getDialog() const { return fDialog; }
    // Closes the tray at once (action 73 on the host).
    void closeTray();
    // The click of a page button: runs the action in the sender's "Tag" at once.
    void tagButtonClick(QObject* sender);
    // The width a control at left may take so that 40 pixels stay free at the form's right edge.
    int widthToRightMargin(int left) const;
    // The controls the page owns, in the order it made them (those still alive).
    std::vector<QObject*> components() const;
    // The keyboard focus goes to the first control of the page that Tab reaches, unless a control
    // of the page has it already; false when the page has no such control.
    bool takeKeyboardFocus();
    bool isReleased() const { return fReleased; }

    // A class name of the page, as the tray manager compares it ("MenuPage").
    virtual QString pageClassName() const;
    // The factory the tray manager built the page with, so that it can show such a page again;
    // empty for a page built otherwise.
    QString factoryClassName() const { return fFactoryClassName; }
    void setFactoryClassName(const QString& value) { fFactoryClassName = value; }

    // Makes control one of the page's own: put on the host's form, freed with the page.
    template <class Control> Control* own(Control* control)
    {
        adopt(control);
        return control;
    }

protected:
    QWidget* form() const;
    // The skin the host shows; the default skin for a host that is not the recorder window.
    const ZavSkin& hostSkin() const;
    // The page's title on the host's form, owned by the page: left 402, top 76, 350 x 30, bold 14
    // point, in the skin's tray foreground.
    QLabel* createPageTitle(const QString& text);
    // A bold label of the page on the host's form, in the skin's tray foreground.
    QLabel* createBoldLabel(const QString& text, const QRect& place, int pointSize);
    // The page counts as shown or hidden without touching its controls.
    void markVisible(bool value) { fVisible = value; }

    int fSideHeight = 0;
    bool fDisplayWhenRecording = false;

private:
    void adopt(QObject* control);

    IZavForm& fDialog;
    QString fFactoryClassName;
    bool fVisible = true;
    bool fReleased = false;
    std::vector<QPointer<QObject>> fComponents;
};

// A page that shows a playlist; the tray manager calls reactivate when it comes to the front
// again.
class TELLORA_ADDIN_PAGES_EXPORT AbstractPlayListPage : public AbstractPage {
    Q_OBJECT
public:
    using AbstractPage::AbstractPage;
    virtual void reactivate() { }
};

} // namespace tellora
