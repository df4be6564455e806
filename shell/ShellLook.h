#pragma once

#include <QColor>
#include <QFont>

namespace tellora {

// The palette and the font every window of the main program shares.
namespace ShellLook {
inline const QColor kWindowBackground(238, 243, 250);
inline const QColor kDarkBlue(0, 51, 152); // group headers, open panel headers
inline const QColor kBlue(47, 98, 203); // menu tiles, closed panel headers
inline const QColor kOneRowBackground(240, 240, 240);

// DejaVu Sans at 11 pixels, the size of the designs' 8-point form font.
inline QFont formFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    return f;
}
} // namespace ShellLook

} // namespace tellora
