#pragma once

#include "shell/FotoImageView.h"
#include "viewer/ViewerExport.h"

#include <QStringList>
#include <functional>

namespace tellora {

// The viewer's large photo: the shared image view holding the show's photos as a list of files,
// item i showing the photo of the show's item i, with the two photos after the shown one read
// ahead. After the photo is drawn the window learns where it went, and the red cross marks its
// top-right corner (the remove mark). A photo that cannot be decoded leaves the area empty but
// for the reason the view gives.
class TELLORA_VIEWER_EXPORT FotoShowPhotoView : public FotoImageView {
    Q_OBJECT
public:
    explicit FotoShowPhotoView(QWidget* parent = nullptr);

    void setItems(const QStringList& files);
    const QStringList& items() const { return fItems; }
    // Shows item index (blank for -1).
    void setCurrentIndex(int index);
    int currentIndex() const { return fCurrent; }
    // Runs after the photo was drawn, with the rectangle it covers.
    void setAfterDraw(std::function<void(const QRect& drawn)> hook) { fAfterDraw = std::move(hook); }
    void setDrawCross(bool value);
    bool failed() const { return !loadError().isEmpty(); }

signals:
    void leftButtonReleased(const QPoint& position);
    void resized();

protected:
    void drawOverlay(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList fItems;
    int fCurrent = -1;
    bool fDrawCross = true;
    std::function<void(const QRect&)> fAfterDraw;
};

} // namespace tellora
