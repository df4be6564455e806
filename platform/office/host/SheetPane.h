#pragma once

#include <QWidget>
#include <tuple>
#include <vector>

class QLabel;
class QTabBar;
class QTableWidget;

namespace platform::office {

class WordApplication;

// The spreadsheet's pane: a grid of the active sheet's values (formulas show the value last
// computed), a mark in the corner of each cell with a note and the note's text as its tooltip, and
// the sheet tabs below. Moving the current cell selects it in the model, which raises the selection
// event; another tab activates that sheet, which raises the activate event. A chart sheet shows
// no grid.
class SheetPane : public QWidget {
    Q_OBJECT
public:
    explicit SheetPane(WordApplication& application, QWidget* parent = nullptr);

    // Shows what the workbook holds now: the active sheet, its values, notes and active cell.
    void showWorkbook();
    // What a click does on the cell of that name ("B2") or on the tab of that sheet; empty when
    // done, else why not.
    QString selectCell(const QString& name);
    QString selectSheet(const QString& name);

private:
    WordApplication& fApplication;
    QTableWidget* fGrid;
    QLabel* fChart;
    QTabBar* fTabs;
    bool fShowing = false;
    int fShownSheet = -1;
    std::vector<std::tuple<int, int, QString>> fShownNotes;
};

} // namespace platform::office
