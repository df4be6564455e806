#include "addin-pages/TFoSoundDialog2.h"

// The size of the window's texts: what a skin asks for, the controls made since, and the head's
// places that grow with them.

#include "addin-pages/AbstractPage.h"
#include "addin-pages/TFoSoundDialog2Parts.h"
#include "addin-pages/TrayManager.h"
#include "shell/ShellLook.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace tellora {

using namespace sound_dialog_parts;

namespace {

// What the text scaling keeps on a control whose font chose its own size: that size at the
// ordinary scale, whether in pixels, and the size it gave the control last.
const char* const kBaseSize = "telloraBaseFontSize";
const char* const kBaseInPixels = "telloraBaseFontInPixels";
const char* const kScaledSize = "telloraScaledFontSize";

bool sizedInPixels(const QFont& font)
{
    return font.pointSizeF() <= 0;
}

// The font's size in the unit it was given in.
qreal givenSize(const QFont& font)
{
    return sizedInPixels(font) ? qreal(font.pixelSize()) : font.pointSizeF();
}

bool sameSize(const QFont& a, const QFont& b)
{
    return sizedInPixels(a) == sizedInPixels(b) && qFuzzyCompare(givenSize(a), givenSize(b));
}

} // namespace

void TFoSoundDialog2::scaleTexts(int skinPointSize)
{
    // A skin may ask for larger texts (the large-fonts skin) as a point size of the form's text,
    // which is 8 points otherwise.
    constexpr int kFormPointSize = 8;
    fTextScale = skinPointSize > 0 ? qreal(skinPointSize) / kFormPointSize : 1.0;
    scaleNewTexts();
    if (fTrayMgr)
        fTrayMgr->fitTexts();
}

void TFoSoundDialog2::scaleNewTexts()
{
    // A control whose font chose its own size grows in proportion from that size, in points or
    // pixels as it was given; one that took its size from its parent (a bold caption made from
    // its parent's font) follows its parent from then on, as every other control follows the
    // form. Nothing but this pass changes the form's size, so a control made since the last pass
    // is sorted out against the size it was made at, before the form takes the new one.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!child->testAttribute(Qt::WA_SetFont))
            continue;
        const QFont font = child->font();
        const QVariant last = child->property(kScaledSize);
        if (last.isValid() && qFuzzyCompare(last.toReal(), givenSize(font)))
            continue; // sorted out before, and no one chose its size since
        const QWidget* parent = child->parentWidget();
        if (!child->isWindow() && parent && sameSize(font, parent->font())) {
            QFont following = font;
            following.setResolveMask(font.resolveMask() & ~QFont::SizeResolved);
            child->setFont(following);
            child->setProperty(kBaseSize, QVariant());
            child->setProperty(kScaledSize, QVariant());
        } else {
            child->setProperty(kBaseSize, givenSize(font));
            child->setProperty(kBaseInPixels, sizedInPixels(font));
        }
    }
    const auto scaled = [this](QFont font, qreal base, bool pixels) {
        if (pixels)
            font.setPixelSize(qRound(base * fTextScale));
        else
            font.setPointSizeF(base * fTextScale);
        return font;
    };
    const QFont formFont = ShellLook::formFont();
    setFont(scaled(formFont, formFont.pixelSize(), true));
    for (QWidget* child : children) {
        const QVariant base = child->property(kBaseSize);
        if (!base.isValid())
            continue;
        child->setFont(scaled(child->font(), base.toReal(), child->property(kBaseInPixels).toBool()));
        child->setProperty(kScaledSize, givenSize(child->font()));
    }
    fitHeadTexts();
}

void TFoSoundDialog2::fitHeadTexts()
{
    // The speaker's line grows downwards, its edit with it; the title's place has room for its
    // larger text.
    lblAuthor->resize(lblAuthor->width(), std::max(kAuthorPlace.height(), lblAuthor->fontMetrics().height()));
    txAuthor->setGeometry(lblAuthor->geometry());
    fitLengthLabel();
}

void TFoSoundDialog2::fitLengthLabel()
{
    // Right-aligned: a longer text, or a larger one, grows to the left.
    const QFontMetrics metrics = lblLength->fontMetrics();
    const int width = std::max(kLengthPlace.width(), metrics.horizontalAdvance(lblLength->text()));
    const int height = std::max(kLengthPlace.height(), metrics.height());
    lblLength->setGeometry(kLengthPlace.right() + 1 - width, kLengthPlace.top(), width, height);
}

} // namespace tellora
