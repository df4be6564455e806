#pragma once

#include "shell/ShellExport.h"

#include <QAction>
#include <QByteArray>

namespace tellora {

// An item of the suite's own popup menus: it carries an action number in its tag and keeps its
// English title, so that the menu can translate itself again when the language changes.
class TELLORA_SHELL_EXPORT ZavMenuItem : public QAction {
    Q_OBJECT
public:
    // The item shows the translation of englishTitle at once.
    ZavMenuItem(QObject* owner, const char* englishTitle);

    const QByteArray& englishTitle() const { return fEnglishTitle; }
    // The caption becomes the translation of the English title in the current language.
    void translate();

    int Tag() const { return fTag; }
    void setTag(int value) { fTag = value; }
    // The mask of the menu's colourised image list drawn before the caption; -1 for none.
    int ImageIndex() const { return fImageIndex; }
    void setImageIndex(int value) { fImageIndex = value; }

    // The tag of any menu action: 0 for separators and actions that are not ours.
    static int tagOf(const QAction* action);

private:
    QByteArray fEnglishTitle;
    int fTag = 0;
    int fImageIndex = -1;
};

} // namespace tellora
