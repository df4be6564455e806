#pragma once

// What the window's parts (head, texts, skin, tray) share and no other file needs.

#include "shell/controls/ButtonFocus.h"
#include "shell/controls/TOzSpeedButton.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <functional>

namespace tellora::sound_dialog_parts {

// The places of the head's texts at the ordinary size.
constexpr QRect kLengthPlace(186, 123, 74, 17);
constexpr QRect kAuthorPlace(101, 153, 160, 15);

// A picture from the library's resources that runs an action when clicked, or when Space, Return
// or Enter is pressed on it: the tray's tab, close and maximise boxes.
class PictureButton : public TOzSpeedButton {
public:
    PictureButton(QWidget* parent, const char* name, const QString& resource, std::function<void()> onClick)
        : TOzSpeedButton(parent)
        , fPicture(resource)
    {
        setObjectName(QLatin1String(name));
        setAttribute(Qt::WA_TranslucentBackground);
        resize(fPicture.size());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &TOzSpeedButton::OnClick, this, std::move(onClick));
    }

    const QImage& picture() const { return fPicture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, fPicture);
        if (hasFocus())
            paintFocusRing(painter, rect());
    }

private:
    QImage fPicture;
};

inline QString trayPicture(const char* name)
{
    return QStringLiteral(":/addin-pages/%1.png").arg(QLatin1String(name));
}

} // namespace tellora::sound_dialog_parts
