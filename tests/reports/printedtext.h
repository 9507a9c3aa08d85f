#pragma once
// Printing a report window to a PDF file in a GUI test, through the print dialog as a user
// prints, and reading its text back.

#include "frame/ui/reportwindow.h"
#include "tests/support/dialogs.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

namespace reportstest {

// Prints `window` to the PDF file `file`; the text of its pages, or an empty text when
// printing goes to a printer or the text cannot be extracted here.
inline QString printedText(frame::ReportWindow* window, testsupport::DialogScript& script,
                           const QString& file) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        return QString();
    script.handleOnce(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(file);
        return int(QDialog::Accepted);
    });
    window->printButton->click();
    if (!QFile::exists(file) ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return QString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    text.waitForFinished(20000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace reportstest
