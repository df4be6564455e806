#pragma once

#include "common/UserDialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Installs itself as the process-wide dialogs for the life of a test and keeps what was shown.
// Questions get the scripted answers in turn (then the default button); onQuestion runs before
// each answer, so a test can change the world while the "user" looks at the box.
class RecordingUserDialogs : public tellora::UserDialogs {
public:
    struct Shown {
        tellora::MessageKind kind;
        QString text;
    };
    struct SaveAsked {
        QString title;
        QString filters;
        QString initialName;
        QString defaultExtension;
        bool overwritePrompt;
        // The filter selected when the dialog opened (askSaveFileNameFiltered); 0 for the others.
        int filterIndex = 0;
    };
    struct Asked {
        tellora::MessageKind kind;
        QString text;
        std::vector<tellora::DialogButton> buttons;
        tellora::DialogButton defaultButton;
    };

    static std::shared_ptr<RecordingUserDialogs> install()
    {
        auto dialogs = std::make_shared<RecordingUserDialogs>();
        tellora::UserDialogs::setInstance(dialogs);
        return dialogs;
    }

    void showMessage(tellora::MessageKind kind, const QString& text) override
    {
        shown.push_back({ kind, text });
    }
    tellora::DialogButton askQuestion(tellora::MessageKind kind, const QString& text,
        const std::vector<tellora::DialogButton>& buttons, tellora::DialogButton defaultButton) override
    {
        asked.push_back({ kind, text, buttons, defaultButton });
        if (onQuestion)
            onQuestion();
        if (answers.empty())
            return defaultButton;
        const tellora::DialogButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Answers the next scripted name (empty: Cancel) and, like a real dialog, adds the default
    // extension to a name without one.
    QString askSaveFileName(const QString& title, const QString& filters, const QString& initialName,
        const QString& defaultExtension, bool overwritePrompt) override
    {
        savesAsked.push_back({ title, filters, initialName, defaultExtension, overwritePrompt });
        if (saveAnswers.empty())
            return {};
        QString answer = saveAnswers.front();
        saveAnswers.pop_front();
        if (!answer.isEmpty() && !defaultExtension.isEmpty()
            && !answer.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
            answer += defaultExtension;
        return answer;
    }
    // Answers the next scripted name as typed (empty: Cancel) with the next scripted filter, or
    // the one the dialog opened with when none is scripted.
    QString askSaveFileNameFiltered(
        const QString& title, const QString& filters, const QString& initialName, int& filterIndex) override
    {
        savesAsked.push_back({ title, filters, initialName, QString(), false, filterIndex });
        if (saveAnswers.empty())
            return {};
        const QString answer = saveAnswers.front();
        saveAnswers.pop_front();
        if (!saveFilterAnswers.empty()) {
            if (!answer.isEmpty())
                filterIndex = saveFilterAnswers.front();
            saveFilterAnswers.pop_front();
        }
        return answer;
    }
    struct OpenAsked {
        QString title;
        QString filters;
        QString initialDir;
        bool multiple;
    };
    // Answers the next scripted choice of files (none: Cancel).
    QStringList askOpenFileNames(
        const QString& title, const QString& filters, const QString& initialDir, bool multiple) override
    {
        opensAsked.push_back({ title, filters, initialDir, multiple });
        if (openAnswers.empty())
            return {};
        QStringList answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }
    // Answers the next scripted folder (empty: Cancel).
    QString askDirectory(const QString& title, const QString& initialDir) override
    {
        directoriesAsked.push_back({ title, initialDir });
        if (directoryAnswers.empty())
            return {};
        QString answer = directoryAnswers.front();
        directoryAnswers.pop_front();
        return answer;
    }
    struct ConfirmationAsked {
        QString title;
        QString text;
        QString checkboxCaption;
    };
    // Answers the next scripted confirmation (none: Cancel, box not ticked).
    tellora::ConfirmationAnswer askConfirmation(
        const QString& title, const QString& text, const QString& checkboxCaption) override
    {
        confirmationsAsked.push_back({ title, text, checkboxCaption });
        if (onQuestion)
            onQuestion();
        if (confirmationAnswers.empty())
            return {};
        const tellora::ConfirmationAnswer answer = confirmationAnswers.front();
        confirmationAnswers.pop_front();
        return answer;
    }
    void restoreCursor() override { ++cursorRestores; }
    void beep() override { ++beeps; }
    void beginWaitCursor() override
    {
        ++waitCursorDepth;
        ++waitCursors;
    }
    void endWaitCursor() override { --waitCursorDepth; }

    std::vector<Shown> shown;
    std::vector<Asked> asked;
    std::deque<tellora::DialogButton> answers;
    std::vector<SaveAsked> savesAsked;
    // Full paths the "user" picks in the save dialogs, in turn; an empty one cancels.
    std::deque<QString> saveAnswers;
    // The filters (counted from 1) the "user" picks in the filtered save dialogs, in turn.
    std::deque<int> saveFilterAnswers;
    std::vector<OpenAsked> opensAsked;
    // Files the "user" picks in the open dialogs, one list per dialog, in turn.
    std::deque<QStringList> openAnswers;
    // (title, initial folder) of each folder choice, and the folders the "user" picks in turn.
    std::vector<std::pair<QString, QString>> directoriesAsked;
    std::deque<QString> directoryAnswers;
    std::vector<ConfirmationAsked> confirmationsAsked;
    std::deque<tellora::ConfirmationAnswer> confirmationAnswers;
    std::function<void()> onQuestion;
    int cursorRestores = 0;
    int beeps = 0;
    // Hourglasses shown so far, and how many are still up.
    int waitCursors = 0;
    int waitCursorDepth = 0;
};
