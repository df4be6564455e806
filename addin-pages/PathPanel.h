#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QFrame>
#include <QRect>

namespace tellora {

class IZavForm;
class ZavSkin;

// The Paths tab of the options page: the voice-message, photo-message and diary folders, each
// with its stored text and a button that asks for another folder. A new folder is stored at once
// and takes effect at the next start. The rows are found again by their controls' "Tag" (the
// path index 1 to 3). Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT PathPanel : public QFrame {
    Q_OBJECT
public:
    // On the host's form (parent) at bounds.
    PathPanel(QWidget* parent, const QRect& bounds, IZavForm& dlg);

    void skinChanged(const ZavSkin& skin);
    // The captions' column as wide as the widest of them needs, the folder fields right of it
    // up to the buttons.
    void fitTexts();

    // The value under the Paths key that holds the folder of a path index; raises for an index
    // outside 1 to 3.
    static QString pathValueName(int pathIndex);
    // Whether chosen names the folder the text shown names: the same folder on disk, also
    // through a symbolic link. Another letter case is another folder here.
    static bool isSameFolder(const QString& chosen, const QString& shown);

private:
    void changePathClick(int pathIndex);

    IZavForm& fDlg;
};

} // namespace tellora
