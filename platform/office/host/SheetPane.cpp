/*
 * Shows the application's workbook as a grid with sheet tabs, or a label for a chart sheet, and
 * passes the user's moves back to the application. showWorkbook carries state from the model to
 * the widgets, while the widgets' change signals carry a new cell or tab the other way. fShowing
 * separates the two directions: while it is set, the signals are ignored. selectCell and
 * selectSheet move the widgets themselves, so they take the same road as a click.
 */
#include "platform/office/host/SheetPane.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/office/host/ShownCut.h"
#include "platform/office/om/WordApplication.h"

namespace platform::office {

namespace {

// Whether a cell has a note: the item's data in this role.
constexpr int kHasNoteRole = Qt::UserRole + 1;
// A sheet shows at least this much, as an empty sheet does in a spreadsheet program.
constexpr int kShownRows = 20;
constexpr int kShownColumns = 8;

// Draws the red corner that marks a cell with a note.
class NoteMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first, so that the mark lies on top of its background and text.
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(kHasNoteRole).toBool())
            return;
        const QRect cell = option.rect;
        const int size = 7;
        // For a cell with right edge 99 and top 0 the corners are (92, 0), (99, 0) and (99, 7).
        const QPoint corner[] = { QPoint(cell.right() - size, cell.top()), QPoint(cell.right(), cell.top()),
            QPoint(cell.right(), cell.top() + size) };
        // The view paints its other cells with the same painter, so the pen, brush and render hint
        // must be put back.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(204, 0, 0));
        painter->drawPolygon(corner, 3);
        painter->restore();
    }
};

} // namespace

SheetPane::SheetPane(WordApplication& application, QWidget* parent)
    : QWidget(parent)
    , fApplication(application)
    , fGrid(new QTableWidget(this))
    , fChart(new QLabel(this))
    , fTabs(new QTabBar(this))
{
    setObjectName(QStringLiteral("sheetPane"));
    fGrid->setObjectName(QStringLiteral("grid"));
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setItemDelegate(new NoteMarkDelegate(fGrid));
    fGrid->verticalHeader()->setDefaultSectionSize(22);
    fChart->setObjectName(QStringLiteral("chartSheet"));
    fChart->setAlignment(Qt::AlignCenter);
    fChart->hide();
    fTabs->setObjectName(QStringLiteral("sheetTabs"));
    fTabs->setShape(QTabBar::RoundedSouth);
    fTabs->setExpanding(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(fGrid, 1);
    layout->addWidget(fChart, 1);
    layout->addWidget(fTabs, 0, Qt::AlignLeft);

    // The grid counts from 0 and the model from 1. Row and column are -1 when the grid has no
    // current cell.
    connect(fGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!fShowing && row >= 0 && column >= 0)
            fApplication.selectCell(row + 1, column + 1);
    });
    connect(fTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!fShowing && index >= 0)
            fApplication.activateSheet(index);
    });
    showWorkbook();
}

void SheetPane::showWorkbook()
{
    const auto& book = fApplication.workbook();
    // Adding the first tab and setting the current tab or cell emit the signals connected in the
    // constructor; the flag keeps them from changing the model. Each return below has to clear it,
    // or later clicks would be ignored.
    fShowing = true;
    if (!book) {
        fTabs->hide();
        fGrid->clear();
        fShownSheet = -1;
        fShowing = false;
        return;
    }
    const int active = book->activeSheet();
    if (fTabs->count() != book->sheetCount()) {
        for (int i = 0; i < book->sheetCount(); ++i) {
            if (i < fTabs->count())
                fTabs->setTabText(i, book->sheetName(i));
            else
                fTabs->addTab(book->sheetName(i));
        }
    }
    fTabs->show();
    fTabs->setCurrentIndex(active);

    const bool chart = book->isChartSheet(active);
    fGrid->setVisible(!chart);
    fChart->setVisible(chart);
    if (chart) {
        // The hidden grid keeps its old cells; -1 matches no sheet index, so the next worksheet is
        // filled anew.
        fShownSheet = -1;
        fChart->setText(tr("Chart: %1").arg(book->sheetName(active)));
        fShowing = false;
        return;
    }
    // The grid is filled again only when the sheet or its notes changed, not for a moved cell.
    std::vector<std::tuple<int, int, QString>> notes;
    for (const CellNote& note : book->notes(active))
        notes.emplace_back(note.row, note.column, note.text);
    // An active cell outside the grid also forces a refill, since it could not be made current:
    // with 20 rows shown and row 25 active, the grid is rebuilt with 25 rows.
    if (active == fShownSheet && notes == fShownNotes && book->activeRow() <= fGrid->rowCount()
        && book->activeColumn() <= fGrid->columnCount()) {
        fGrid->setCurrentCell(book->activeRow() - 1, book->activeColumn() - 1);
        fShowing = false;
        return;
    }
    fShownSheet = active;
    fShownNotes = notes;
    // The largest of the three wins: 3 used rows with row 1 active show 20 rows, with row 25
    // active they show 25.
    const int rows = std::max({ book->rowCount(active), book->activeRow(), kShownRows });
    const int columns = std::max({ book->columnCount(active), book->activeColumn(), kShownColumns });
    fGrid->clearContents();
    fGrid->setRowCount(rows);
    fGrid->setColumnCount(columns);
    QStringList letters;
    // Row 1 adds exactly one digit to the name, so cutting the last character leaves the letters:
    // "AA1" becomes "AA" for column 27.
    for (int column = 1; column <= columns; ++column)
        letters.append(Workbook::cellName(1, column).chopped(1));
    fGrid->setHorizontalHeaderLabels(letters);
    for (int row = 1; row <= book->rowCount(active); ++row)
        for (int column = 1; column <= book->columnCount(active); ++column) {
            const QString value = book->value(active, row, column);
            // Empty cells get no item, which the notes loop below has to allow for.
            if (value.isEmpty())
                continue;
            auto* item = new QTableWidgetItem(shownLine(value));
            bool number = false;
            item->text().toDouble(&number);
            item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
            fGrid->setItem(row - 1, column - 1, item);
        }
    for (const CellNote& note : book->notes(active)) {
        if (note.row > rows || note.column > columns)
            continue;
        QTableWidgetItem* item = fGrid->item(note.row - 1, note.column - 1);
        // A note may sit on a cell without a value, which needs an item to hold the mark and the
        // tooltip.
        if (!item) {
            item = new QTableWidgetItem;
            fGrid->setItem(note.row - 1, note.column - 1, item);
        }
        item->setData(kHasNoteRole, true);
        item->setToolTip(shownLine(
            note.author.isEmpty() ? note.text : QStringLiteral("%1:\n%2").arg(note.author, note.text),
            kLongestTip));
    }
    fGrid->setCurrentCell(book->activeRow() - 1, book->activeColumn() - 1);
    fShowing = false;
}

} // namespace platform::office

namespace platform::office {

// The model learns of the move through currentCellChanged: "B2" becomes grid index (1, 1), and the
// handler passes on (2, 2). If that cell is already current, no signal comes and the result is
// still empty.
QString SheetPane::selectCell(const QString& name)
{
    const auto cell = Workbook::cellAt(name);
    if (!cell)
        return tr("%1 names no cell").arg(name);
    // isHidden tells whether the grid itself was hidden, as showWorkbook does for a chart;
    // isVisible would also be false while the window is not shown.
    if (fGrid->isHidden())
        return tr("a chart sheet has no cells");
    // The grid only grows here, because setCurrentCell needs an existing index: "J30" turns 20 by
    // 8 into 30 by 10.
    fGrid->setRowCount(std::max(fGrid->rowCount(), cell->first));
    fGrid->setColumnCount(std::max(fGrid->columnCount(), cell->second));
    fGrid->setCurrentCell(cell->first - 1, cell->second - 1);
    return {};
}

// Compares tab texts with case and takes the first match. The tab's currentChanged then activates
// the sheet, unless that tab is already current.
QString SheetPane::selectSheet(const QString& name)
{
    for (int i = 0; i < fTabs->count(); ++i)
        if (fTabs->tabText(i) == name) {
            fTabs->setCurrentIndex(i);
            return {};
        }
    return tr("there is no sheet %1").arg(name);
}

} // namespace platform::office
