#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace tellora {

// A two-colour picture that takes the skin's foreground colour: its pixels are either the
// foreground or the background, and the background is see-through. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT OzSkinnedImage : public QWidget {
    Q_OBJECT
public:
    OzSkinnedImage(QWidget* parent, const QColor& foreground);

    QColor ForegroundColor() const { return fForegroundColor; }
    const QImage& picture() const { return fPicture; }
    // A picture whose pixels are foreground where their blue byte differs from that of
    // transparent, and see-through elsewhere.
    void setMaskPicture(const QImage& source, const QColor& transparent);
    // Recolours the foreground pixels (those whose blue byte is the old foreground's); nothing
    // for the current colour.
    void changeForegroundColor(const QColor& value);
    // Runs OnClick.
    void click() { emit OnClick(); }

    // Source recoloured: pixels whose blue byte equals the transparent colour's become
    // see-through, every other pixel foreground.
    static QImage copyChangeForeground(
        const QImage& source, const QColor& transparent, const QColor& foreground);
    // Every pixel whose blue byte is not 255 becomes black; white stays white.
    static QImage replaceZavGrayWithBlack(const QImage& picture);

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor fForegroundColor;
    QImage fPicture;
};

} // namespace tellora
