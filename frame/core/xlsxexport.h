#pragma once
// The Excel workbook (.xlsx) of what a grid shows, beside its CSV file (gridtable.h): one
// sheet with the title on the first row, the condition line under it, the column titles,
// the rows and the footer row. A cell of a right-aligned column whose text is a number is
// written as a number formatted with the decimals the grid shows; a text of the form
// yyyy-MM-dd as a date; everything else as the text shown. Column widths follow the widest
// text of each column. The workbook is written by libxlsxwriter.

#include "frame/core/gridtable.h"

#include <QString>

namespace frame {

// Writes the workbook of `table` with `condition` under the title to `path`, replacing the
// file only once it is written whole (a failure leaves the old file, or none). False with
// `error` set on failure.
bool writeXlsxFile(const GridTable& table, const QString& condition, const QString& path,
                   QString* error = nullptr);

} // namespace frame
