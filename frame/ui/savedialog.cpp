/*
 * Decides where files written for the user go and asks the user for one file name.
 * documentsFolder() prefers the folder set through setDocumentsFolder(), then the platform's
 * documents location, then the home folder, and chooseSaveFile() opens a non-native save dialog in
 * that folder through the modal runner and returns the chosen path.
 */
#include "frame/ui/savedialog.h"

#include "frame/ui/modal.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStandardPaths>

namespace frame {

namespace {
// A function-local static, so the string exists from the first call on; an empty string means no
// folder was set.
QString& folderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString documentsFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Some platforms report no documents location; the home folder is used then.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

void setDocumentsFolder(const QString& folder) {
    folderOverride() = folder;
}

QString chooseSaveFile(QWidget* parent, const QString& objectName, const QString& title,
                       const QString& filter, const QString& suffix, const QString& proposedName) {
    const QString folder = documentsFolder();
    // Creates the folder and any missing parents, so the dialog can open inside it.
    QDir().mkpath(folder);
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setObjectName(objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    // With several file types, a name typed without a suffix gets the one of the type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(f);
        if (m.hasMatch())
            dialog.setDefaultSuffix(m.captured(1).toLower());
    });
    // The full path places the dialog in the folder and fills the name box with the proposed name.
    dialog.selectFile(QDir(folder).filePath(proposedName));
    if (ModalRunner::exec(&dialog) != QDialog::Accepted)
        return QString();
    // value(0) returns an empty string when the dialog gives no file.
    return dialog.selectedFiles().value(0);
}

} // namespace frame
