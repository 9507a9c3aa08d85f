#pragma once
// The look shared by the master windows and pickers.

#include <QString>

class QTableView;
class QWidget;

namespace master {

// Sets up a read-only grid: whole-row selection, one row at a time, no editing, compact rows.
// `selection` and `selectionText` colour the selected row.
void setUpGrid(QTableView* grid, const QString& selection, const QString& selectionText);

// Paints the rows whose first column reads "合计" (a total row) in red text.
void paintTotalRowsRed(QTableView* grid);

} // namespace master
