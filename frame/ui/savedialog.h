#pragma once
// The save dialogs of the program: where a file the program writes for the user goes (a PDF
// printed without a printer, an exported list or report), and the one dialog that asks for it.

#include <QString>

class QWidget;

namespace frame {

// The folder the save dialogs propose: the user's documents folder (the home folder when
// there is none), never the program's folder. Tests point it at a folder of their own.
QString documentsFolder();
void setDocumentsFolder(const QString& folder);

// Asks through the modal runner where to write a file: a save dialog named `objectName`,
// titled `title`, listing the files `filter` describes, proposing `proposedName` in the
// documents folder (made when missing) and adding `suffix` to a name typed without one. The
// dialog looks the same on every desktop and does not ask before replacing a file: the
// caller decides that. Returns the chosen file, empty when the user cancelled.
QString chooseSaveFile(QWidget* parent, const QString& objectName, const QString& title,
                       const QString& filter, const QString& suffix, const QString& proposedName);

} // namespace frame
