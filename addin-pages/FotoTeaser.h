#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/SystemUtils.h"
#include "shell/ZavPopupMenu.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>

#include <vector>

class QLabel;
class QWidget;

namespace tellora {

class OzBiColorTransButton;
class ZavSkin;

// The introduction the photo panel shows while the sound has no photo: a heading, a picture of
// the three ways to add photos that works as three buttons, their captions and, unless compact,
// a short list of uses. Its controls are placed on the owner given at creation and belong to the
// teaser. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT FotoTeaser : public QObject {
    Q_OBJECT
public:
    enum : int { ActionAddPictures = 960, ActionScreenshot = 961, ActionGreetingCard = 962 };

    // Only the bounds' left and top are used; mini leaves out the list of uses.
    FotoTeaser(QWidget* owner, const ZavSkin& skin, QRect bounds, TExecuteActionEvent onAction, bool mini);
    ~FotoTeaser() override;

    void showComponents(bool visible);
    bool isShown() const { return fShown; }
    void skinChanged(const ZavSkin& skin);
    // The texts as large as they are drawn: a caption grows about its middle, a use that would
    // pass the owner's right edge wraps, and what stands below moves down as far as they grew.
    void fitTexts();
    // The bottom of the three captions under the picture, in the owner.
    int captionsBottom() const;
    // "It's perfect for" and the uses stand no higher than top (in the owner): below the buttons
    // the owner puts under the captions, which wrap to a second row on a narrow tray.
    void keepUsesBelow(int top);

    // The action of a click at x on a picture width pixels wide: the right third (past 2w/3) a
    // greeting card, the middle third (past w/3) a screenshot, the rest adding pictures.
    static int actionAt(int x, int width);
    // The teaser's picture, "images/FotoTeaser.png" under the install folder.
    static QString picturePath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label(const QString& name, const QString& text, int pointSize, bool bold);
    // A two-colour button showing glyph, whose foreground pixels are drawnIn.
    OzBiColorTransButton* icon(const QString& name, const QImage& glyph, TColor drawnIn);

    // The picture at its own size; shown smaller on a narrow owner.
    QPixmap fPicture;
    int fUsesTop = 0;
    bool fShown = true;
    struct Use {
        OzBiColorTransButton* button;
        QLabel* text;
        int gap;
    };

    QWidget* fOwner;
    QList<QWidget*> fControls;
    std::vector<Use> fUses;
    QLabel* lblTitle = nullptr;
    QLabel* imgThumbs = nullptr;
    QLabel* lblFolders = nullptr;
    QLabel* lblScreenshot = nullptr;
    QLabel* lblCards = nullptr;
    QLabel* lblPerfect = nullptr;
    OzBiColorTransButton* btnEmail = nullptr;
    QLabel* lblUses1 = nullptr;
    OzBiColorTransButton* btnFacebook = nullptr;
    QLabel* lblUses2 = nullptr;
    QLabel* lblUses3 = nullptr;
    OzBiColorTransButton* btnDiary = nullptr;
    TExecuteActionEvent fOnTeaserAction;
};

} // namespace tellora
