#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tellora {

// The viewer's large photo: the show's photos as a list of files, one of them shown shrunk to
// fit and centred, upright by its EXIF orientation. After drawing the photo it tells the window
// where it went and marks the top-right corner with a red cross (the remove mark). A photo that
// cannot be decoded leaves the area empty with a short note.
class FotoShowPhotoView : public QWidget {
    Q_OBJECT
public:
    explicit FotoShowPhotoView(QWidget* parent = nullptr);

    // Item i names the photo file of the show's item i.
    void setItems(const QStringList& files);
    const QStringList& items() const { return fItems; }
    // Shows item index (nothing for -1); a changed file on disk is read again with reload.
    void setCurrentIndex(int index);
    int currentIndex() const { return fCurrent; }
    void reload();
    void setBackgroundColour(const QColor& colour);
    // Runs after the photo was drawn, with the rectangle it covers; with drawCross the red cross
    // is painted at its top-right corner.
    void setAfterDraw(std::function<void(const QRect& drawn)> hook) { fAfterDraw = std::move(hook); }
    void setDrawCross(bool value);
    // The rectangle the current photo covers in the view; empty without one.
    QRect imageRect() const;
    bool failed() const { return fFailed; }

signals:
    void leftButtonReleased(const QPoint& position);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();

    QStringList fItems;
    int fCurrent = -1;
    QImage fImage;
    bool fFailed = false;
    bool fDrawCross = true;
    std::function<void(const QRect&)> fAfterDraw;
};

} // namespace tellora
