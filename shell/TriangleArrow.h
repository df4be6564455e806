#pragma once

#include "shell/ShellExport.h"

#include <QColor>
#include <QPixmap>

namespace tellora {

// A filled triangle on a transparent square of size pixels, pointing up or down: the expand
// arrows of the panel headers and the sort arrows of the file list's column headers.
TELLORA_SHELL_EXPORT QPixmap triangleArrow(int size, const QColor& colour, bool up);

} // namespace tellora
