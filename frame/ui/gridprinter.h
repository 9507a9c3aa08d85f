#pragma once
// Printing and exporting what a grid shows: its visible columns in view order with their
// titles, every row's display texts and, for a DataGrid with a footer, the footer row.
//
// The printed pages (A4, margins 20 mm top and bottom, 10 mm left and right):
// - on every page, the title centred, bold, 16 pixels high in the renderer's Chinese face;
// - on the first page, an empty line, then the condition text;
// - the column titles on every page, then the rows, then the footer row after the last row;
// - the page footer under a double line: "第n页 共m页" on the left, "打印日期:" and the
//   day's date (yyyy年MM月dd日) and "[Quillmark]" on the right, 12 pixels high.
// Columns keep their screen widths (96 pixels to the inch); columns too wide for a portrait
// page are printed on landscape pages, and shrink alike to fit where even these are too
// narrow.

#include "frame/core/gridtable.h"
#include "frame/ui/bandreport.h"

#include <QDate>
#include <QString>

class QTableView;
class QWidget;
class TFrm_Print_temp;

namespace frame {

// Reads `grid` into a table titled `title`. A model that fetches lazily is read to its end.
GridTable readGrid(QTableView* grid, const QString& title);

// The pages of `table` with `condition` under the title, printed on `printed`.
BandReport gridReport(const GridTable& table, const QString& condition, const QDate& printed);

class GridPrinter {
public:
    explicit GridPrinter(QTableView* grid) : m_grid(grid) {}

    void setTitle(const QString& title) { m_title = title; }
    void setCondition(const QString& condition) { m_condition = condition; }

    // The pages as they print today.
    BandReport report() const;
    // Opens the print window on the pages (not modal; it frees itself when closed).
    TFrm_Print_temp* preview(QWidget* parent = nullptr) const;

private:
    QTableView* m_grid;
    QString m_title;
    QString m_condition;
};

// Writes the CSV file of `grid` (see csvBytes and writeCsvFile) titled `title` to `path`. False
// with `error` set when the file cannot be written.
bool exportGridCsv(QTableView* grid, const QString& title, const QString& path,
                   QString* error = nullptr);

// The file types a grid exports to, as the save dialog lists them: CSV first, then the
// Excel workbook.
inline const QString kExportFilters = QStringLiteral("逗号分隔文件(*.CSV);;Excel工作簿(*.xlsx)");

// Writes `grid` titled `title` to `path`: an Excel workbook (writeXlsxFile, `condition` under
// the title) when the name ends in .xlsx, the CSV file otherwise. False with `error` set when
// the file cannot be written.
bool exportGrid(QTableView* grid, const QString& title, const QString& condition,
                const QString& path, QString* error = nullptr);

} // namespace frame
