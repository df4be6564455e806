/*
 * Prints messages to stderr and answers questions at once from the offered buttons, reading no
 * input.
 */
#include "common/StderrUserDialogs.h"

#include <cstdio>

namespace tellora {

void StderrUserDialogs::showMessage(MessageKind kind, const QString& text)
{
    const char* label = kind == MessageKind::Information ? "information"
        : kind == MessageKind::Warning                   ? "warning"
        : kind == MessageKind::Confirmation              ? "question"
                                                         : "error";
    std::fprintf(stderr, "Tellora %s: %s\n", label, text.toLocal8Bit().constData());
}

DialogButton StderrUserDialogs::askQuestion(MessageKind kind, const QString& text,
    const std::vector<DialogButton>& buttons, DialogButton defaultButton)
{
    showMessage(kind, text);
    // defaultButton counts only when no buttons are offered: with Yes and No in that order the
    // answer is No, whatever the default.
    return buttons.empty() ? defaultButton : buttons.back();
}

} // namespace tellora
