#pragma once

#include <QListWidget>
#include <QStringList>
#include <functional>

namespace tellora {

// The strip of 100 x 100 thumbnails under the photo: the selected one framed in red (3 px), a
// photo with a comment marked with the speaker (44 x 44, top left). A click on a thumbnail is
// offered to the window (userSelected), which decides whether the selection may change; a
// thumbnail dragged onto another is reported as moved, and the window moves the photo in the
// show. The strip never reorders itself.
class FotoShowThumbs : public QListWidget {
    Q_OBJECT
public:
    explicit FotoShowThumbs(QWidget* parent = nullptr);

    static constexpr int kThumbSize = 100;

    // Item i shows the photo file i.
    void setItems(const QStringList& files);
    // Selects index (nothing for -1) without reporting it.
    void setCurrentIndex(int index);
    int currentIndex() const { return currentRow(); }
    // Scrolls so that the thumbnail's row starts the visible part when it is not fully visible.
    void scrollToIndexAtTop(int index);
    // Draws the thumbnail of index again (its speaker mark may have changed).
    void rebuild(int index);
    // Whether the photo of an index has a comment.
    void setHasSound(std::function<bool(int index)> hasSound) { fHasSound = std::move(hasSound); }
    bool hasSound(int index) const { return fHasSound && fHasSound(index); }
    // The thumbnail a drop at position lands on: the one there, else 10 px right, else 10 px
    // left; -1 when none.
    int dropTarget(const QPoint& position) const;

signals:
    void userSelected(int index);
    void moved(int source, int target);

protected:
    void dropEvent(QDropEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QIcon thumbnailOf(const QString& file) const;

    QStringList fFiles;
    std::function<bool(int)> fHasSound;
    bool fSettingSelection = false;
};

} // namespace tellora
