#pragma once

#include "addin-pages/AbstractPage.h"

#include <vector>

class QLabel;

namespace tellora {

class OzBiColorTransButton;
class TOzSpeedButton;

// "Menu Navigator": the window's actions as buttons in two columns under headings, "Current
// message" on the left and "Select module" on the right, over a teaser picture. An entry's icon
// lies left of its button in the left column and right of it in the right column; icons keep the
// colour they were made in when the skin changes. "Check for updates" asks for the update check
// itself; every other entry posts its action to the window.
class TELLORA_ADDIN_PAGES_EXPORT MenuPage : public AbstractPage {
    Q_OBJECT
public:
    explicit MenuPage(IZavForm& dialog);

    // Labels and buttons in the new colours; the icons stay as they are.
    void skinChanged(const ZavSkin& skin) override;
    void showComponents() override;
    void onStateChanged(SoundMgrState* newState) override;
    // The headings as high as their texts; every entry as wide as the widest caption needs, the
    // right column's icons beside their buttons.
    void fitTexts() override;

    // An entry's action that the page runs itself.
    static constexpr int kCheckForUpdates = 901;

protected:
    // The page follows the form's size (placeForFormSize).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenuPage();
    QWidget* addMenuEntry(
        QWidget* previous, bool iconOnLeft, const char* iconResource, int action, const char* text);
    QWidget* addSubHeading(QWidget* previous, const char* text);
    QLabel* heading(int left, int top, const char* text);
    void menuEntryClick(QObject* sender);
    // Entries the current sound does not allow are greyed, as in the quick menu.
    void enableEntries();
    // Places the page for the form's size: the right column and the divider within the tray's
    // right edge, the teaser at the tray's bottom where it has room below the entries.
    void placeForFormSize();

    struct Entry {
        TOzSpeedButton* button;
        OzBiColorTransButton* icon;
        bool iconOnLeft;
        bool hasIcon; // an entry without a picture keeps its icon hidden
    };

    QLabel* lblPage = nullptr;
    std::vector<QLabel*> fHeadings;
    std::vector<Entry> fEntries;
    QWidget* shapeVerticalLine = nullptr;
    QLabel* imgTeaser = nullptr;
    // Where the right column stands now.
    int fRightColumnLeft = 660;
};

} // namespace tellora
