#pragma once

#include "shell/FotoThumbStrip.h"
#include "viewer/ViewerExport.h"

#include <QStringList>
#include <functional>

namespace tellora {

// The viewer's strip of thumbnails under the photo: the shared strip with 100 x 100 thumbnails,
// the selected one framed in red (3 px), and the speaker mark (44 x 44, top left) on a photo with
// a comment. A thumbnail dropped onto another moves there (thumbMoved); a drop between two lands
// on the thumbnail 10 px to the right, else on the one 10 px to the left.
class TELLORA_VIEWER_EXPORT FotoShowThumbs : public FotoThumbStrip {
    Q_OBJECT
public:
    explicit FotoShowThumbs(QWidget* parent = nullptr);

    static constexpr int kThumbSize = 100;

    // Item i shows the photo file i; the items are replaced only when the files changed.
    void setItems(const QStringList& files);
    // Selects index (nothing for -1) without reporting it as the user's choice.
    void setCurrentIndex(int index);
    int currentIndex() const { return currentRow(); }
    // Scrolls so that the thumbnail's row starts the visible part when it is not fully visible.
    void scrollToIndexAtTop(int index);
    // Draws the thumbnail of index again (its speaker mark may have changed).
    void rebuild(int index);
    // Whether the photo of an index has a comment.
    void setHasSound(std::function<bool(int index)> hasSound) { fHasSound = std::move(hasSound); }
    // Whether the user may choose another thumbnail now; while not, a click leaves the frame on
    // the selected one (the window puts the current thumbnail back itself).
    void setChoiceAllowed(std::function<bool()> allowed) { fChoiceAllowed = std::move(allowed); }
    // The drop of the selected thumbnail at position (viewport coordinates), by the rule above.
    bool drop(const QPoint& position);

signals:
    // The user chose the thumbnail at index; a drop's own changes of the selection are not
    // reported here.
    void userSelected(int index);

protected:
    void dropEvent(QDropEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event) const override;

private:
    std::function<bool(int)> fHasSound;
    std::function<bool()> fChoiceAllowed;
};

} // namespace tellora
