#pragma once
// 导入 (TFdr): brings products, suppliers or customers in from a CSV file. The window shows
// the file's encoding (changeable), its first rows and which file column feeds which field;
// 检查 checks every row and lists the refused ones (exportable), 导入 writes the good rows
// in one transaction with a progress bar and 取消. The rules live in master/masterimport.h.

#include "master/masterimport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace store {
class LoginContext;
}

namespace master {

class TFdr : public QDialog {
    Q_OBJECT
public:
    TFdr(const MasterKind& kind, store::LoginContext& ctx, QWidget* parent = nullptr);

    // Reads `path` (as 选择文件 does): guesses its encoding and the mapping.
    bool loadFile(const QString& path);
    const CheckedImport& checked() const { return m_checked; }

    QLineEdit* fileEdit = nullptr;
    QPushButton* chooseButton = nullptr;    // 选择文件...
    QComboBox* encodingBox = nullptr;       // 编码
    QCheckBox* updateExistingBox = nullptr; // 更新已有记录
    QTableWidget* previewGrid = nullptr;    // the first rows of the file
    QTableWidget* mappingGrid = nullptr;    // field -> file column (a combo box per field)
    QTableWidget* refusedGrid = nullptr;    // 行号, 编码, 原因
    QLabel* summaryLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* checkButton = nullptr;         // 检查
    QPushButton* importButton = nullptr;        // 导入
    QPushButton* cancelButton = nullptr;        // 取消 (while importing)
    QPushButton* exportRefusedButton = nullptr; // 导出拒绝行
    QPushButton* closeButton = nullptr;         // 关闭

    // What the buttons do.
    void chooseFile();
    bool checkRows(); // false when the file could not be checked
    void importRows();
    void exportRefused();

    // Esc and the close box do nothing while rows are being written (取消 stops that).
    void reject() override;

private:
    void decode();
    void fillPreview();
    void fillMapping(const ImportMapping& mapping);
    ImportMapping currentMapping() const;
    void showChecked();
    void setBusy(bool busy);

    const MasterKind& m_kind;
    store::LoginContext& m_ctx;
    QVector<ImportField> m_fields;
    QByteArray m_bytes;
    QVector<CsvRow> m_rows;
    int m_headingRow = -1;
    CheckedImport m_checked;
    bool m_checkedValid = false;
    bool m_cancelRequested = false;
};

} // namespace master
