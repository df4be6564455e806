#pragma once

#include "shell/ShellExport.h"

#include <QSize>
#include <QString>

class QFontMetrics;

namespace tellora {

// text as it fits into a label of size box that wraps at words: a word wider than the box (a
// file name, a path) is shortened in its middle with "…", keeping its beginning and its end in
// view; while the wrapped lines are still taller than the box, paragraphs from the last one up
// are shortened in their middle to one line. A text that fits comes back as it is. The caller
// keeps the whole text reachable (a tool tip) when the answer differs.
TELLORA_SHELL_EXPORT QString fittedText(const QString& text, const QFontMetrics& metrics, const QSize& box);

} // namespace tellora
