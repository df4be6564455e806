/*
 * Dresses widgets in the host's skin and sizes them to their texts. Colours and fonts are changed
 * on a copy of what the widget already has, so settings not named here survive. Button fitting
 * runs in three steps: a width is computed from the caption, the glyph strip is redrawn for it,
 * and the button is resized.
 */
#include "addin-pages/PageLook.h"

#include "addin-pages/SkinApplication.h"
#include "common/RecorderWindowHooks.h"
#include "shell/ZavSkin.h"
#include "shell/controls/GlyphBuilder.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IZavForm.h"

#include <QLabel>
#include <QStyle>
#include <algorithm>

namespace tellora::page_look {

namespace {

// The room a grown button leaves on each side of its caption.
constexpr int kCaptionPadding = 8;

} // namespace

const ZavSkin& hostSkin(IZavForm& dialog)
{
    return skin_application::skinOfHost(dialog.getForm());
}

// Without a background the widget's fill colours and its auto-fill setting stay as they were,
// which keeps transparent labels transparent.
void setColours(QWidget* widget, TColor foreground, std::optional<TColor> background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colorToQColor(foreground));
    palette.setColor(QPalette::Text, colorToQColor(foreground));
    palette.setColor(QPalette::ButtonText, colorToQColor(foreground));
    if (background) {
        palette.setColor(QPalette::Window, colorToQColor(*background));
        palette.setColor(QPalette::Base, colorToQColor(*background));
        palette.setColor(QPalette::Button, colorToQColor(*background));
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

void setFont(QWidget* widget, int pointSize, bool bold)
{
    QFont font = widget->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    widget->setFont(font);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int pointSize, bool bold)
{
    auto* made = new QLabel(text, parent);
    made->setObjectName(QLatin1String(name));
    made->setAttribute(Qt::WA_TranslucentBackground);
    setFont(made, pointSize, bold);
    return made;
}

// NoHints is read at this call only, so a later change of it shows once the hint is set again.
void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(NoHints() ? QString() : hint);
}

void fitLabel(QLabel* label, const QSize& least)
{
    const QSize size = least.expandedTo(label->sizeHint());
    QRect place(label->pos(), size);
    // visualAlignment resolves the layout direction first, so a leading-aligned label in a
    // right-to-left layout counts as right-aligned. A label at x 50, 75 wide, that grows to 100
    // moves to x 25 and still ends at 124.
    if (QStyle::visualAlignment(label->layoutDirection(), label->alignment()) & Qt::AlignRight)
        place.moveRight(label->geometry().right());
    label->setGeometry(place);
}

// With a centre of 90 and caps of 5 each, captions up to 100 keep width 100, while one of 101 gets
// 117.
int fittedButtonWidth(const TOzSpeedButton& button, const GlyphBuilder& builder, int centerWidth)
{
    const int made = centerWidth + builder.leftUp().width() + builder.rightUp().width();
    const int caption = button.fontMetrics().horizontalAdvance(button.Caption());
    return caption <= made ? made : caption + 2 * kCaptionPadding;
}

void setButtonWidth(TOzSpeedButton* button, const GlyphBuilder& builder, int width)
{
    if (width == button->width())
        return;
    if (builder.hasPieces()) {
        QImage strip;
        // The caps keep their size; only the centre takes up the difference.
        builder.createGlyph(strip, width - builder.leftUp().width() - builder.rightUp().width());
        button->setGlyph(strip);
    }
    button->resize(width, button->height());
}

void fitButton(TOzSpeedButton* button, const GlyphBuilder& builder, int centerWidth)
{
    setButtonWidth(button, builder, fittedButtonWidth(*button, builder, centerWidth));
}

} // namespace tellora::page_look
