#pragma once

#include "common/CommonExport.h"
#include "common/UserDialogs.h"

namespace tellora {

// The stand-in until a program installs its own dialogs: messages go to stderr, nothing waits.
class TELLORA_COMMON_EXPORT StderrUserDialogs : public UserDialogs {
public:
    void showMessage(MessageKind kind, const QString& text) override;
    // Logs the question and gives the last button, since nobody is there to answer.
    DialogButton askQuestion(MessageKind kind, const QString& text, const std::vector<DialogButton>& buttons,
        DialogButton defaultButton) override;
    void restoreCursor() override { }
};

} // namespace tellora
