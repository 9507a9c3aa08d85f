#pragma once
// Reading the workbooks the program writes back through LibreOffice (soffice from
// libreoffice-calc, which scripts/deps.sh installs): a test that needs it fails without it.

#include <QString>
#include <QStringList>

namespace testsupport {

// The file `path` converted by `soffice --headless --convert-to filter`, whose output has
// the suffix `suffix` (".csv", ".fods", ".pdf"), written to `outPath` when given. Returns the
// output's bytes as UTF-8 text; empty on failure with the reason in `error`.
QString officeConvert(const QString& path, const QString& filter, const QString& suffix,
                      QString* error, const QString& outPath = QString());

// The first sheet of the workbook `path` as shown, one CSV line per row (UTF-8, commas,
// texts quoted only where needed). Empty on failure with the reason in `error`.
QStringList officeCsvLines(const QString& path, QString* error);

} // namespace testsupport
