/*
 * Imports rows of a CSV file into the table of one master kind, as a modal dialog with a preview,
 * a field-to-column mapping, a refused-rows list and a progress bar. Data moves from loadFile (raw
 * bytes) through decode (text in the chosen encoding, parsed rows, guessed mapping) to checkRows,
 * which asks checkImport for a CheckedImport, and then to importRows, which hands that result to
 * writeImport. m_checkedValid records whether m_checked still matches the current encoding,
 * mapping and update option; each of those controls clears it, and importRows checks again when it
 * is clear. setBusy switches the controls between the idle state and the import that is running.
 */
#include "master/importwindow.h"

#include "frame/ui/modal.h"
#include "frame/ui/savedialog.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace master {
namespace {

// How many leading parsed rows the preview shows; fillMapping also uses it to count how many
// columns the mapping boxes offer.
constexpr int kPreviewRows = 10;

// Builds a read-only grid with no row header whose last column stretches; an empty title list
// gives zero columns, which fillPreview fills in later.
QTableWidget* table(const QString& name, const QStringList& titles, QWidget* parent) {
    auto* t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QTableWidgetItem* item(const QString& text) {
    return new QTableWidgetItem(text);
}

// Caption of a file column in the mapping boxes, counted from 1: c = 2 with heading " 名称 " gives
// "第3列 名称", and c = 2 with a blank heading gives just "第3列".
QString columnCaption(int c, const QString& heading) {
    const QString number = QStringLiteral("第%1列").arg(c + 1);
    return heading.trimmed().isEmpty() ? number : number + QStringLiteral(" ") + heading.trimmed();
}

} // namespace

// The field list comes from importFields once, and its order is the row order of the mapping grid
// and of ImportMapping::columns.
TFdr::TFdr(const MasterKind& kind, store::LoginContext& ctx, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_ctx(ctx), m_fields(importFields(kind)) {
    setObjectName(QStringLiteral("TFdr"));
    setWindowTitle(QStringLiteral("导入") + kind.browserCaption);
    setModal(true);

    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    fileEdit->setReadOnly(true);
    chooseButton = new QPushButton(QStringLiteral("选择文件..."), this);
    chooseButton->setObjectName(QStringLiteral("chooseButton"));
    encodingBox = new QComboBox(this);
    encodingBox->setObjectName(QStringLiteral("encodingBox"));
    encodingBox->addItem(encodingName(TextEncoding::Utf8), int(TextEncoding::Utf8));
    encodingBox->addItem(encodingName(TextEncoding::Gb18030), int(TextEncoding::Gb18030));
    updateExistingBox =
        new QCheckBox(QStringLiteral("更新已有记录（编码相同时用文件中的内容更新）"), this);
    updateExistingBox->setObjectName(QStringLiteral("updateExistingBox"));

    auto* fileRow = new QGridLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件:"), this), 0, 0);
    fileRow->addWidget(fileEdit, 0, 1);
    fileRow->addWidget(chooseButton, 0, 2);
    fileRow->addWidget(new QLabel(QStringLiteral("编码:"), this), 1, 0);
    auto* options = new QHBoxLayout;
    options->addWidget(encodingBox);
    options->addSpacing(20);
    options->addWidget(updateExistingBox);
    options->addStretch(1);
    fileRow->addLayout(options, 1, 1, 1, 2);

    previewGrid = table(QStringLiteral("previewGrid"), {}, this);
    mappingGrid = table(QStringLiteral("mappingGrid"),
                        {QStringLiteral("字段"), QStringLiteral("取自文件的列")}, this);
    mappingGrid->setColumnWidth(0, 110);
    refusedGrid =
        table(QStringLiteral("refusedGrid"),
              {QStringLiteral("行号"), QStringLiteral("编码"), QStringLiteral("原因")}, this);
    refusedGrid->setColumnWidth(0, 60);
    refusedGrid->setColumnWidth(1, 120);

    auto* previewBox = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(new QLabel(QStringLiteral("文件的前%1行:").arg(kPreviewRows), this));
    previewLayout->addWidget(previewGrid);
    auto* mappingBox = new QWidget(this);
    auto* mappingLayout = new QVBoxLayout(mappingBox);
    mappingLayout->setContentsMargins(0, 0, 0, 0);
    mappingLayout->addWidget(new QLabel(QStringLiteral("字段对应:"), this));
    mappingLayout->addWidget(mappingGrid);
    auto* refusedBox = new QWidget(this);
    auto* refusedLayout = new QVBoxLayout(refusedBox);
    refusedLayout->setContentsMargins(0, 0, 0, 0);
    refusedLayout->addWidget(new QLabel(QStringLiteral("不能导入的行:"), this));
    refusedLayout->addWidget(refusedGrid);

    auto* lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(mappingBox);
    lower->addWidget(refusedBox);
    lower->setSizes({300, 500});
    auto* upper = new QSplitter(Qt::Vertical, this);
    upper->addWidget(previewBox);
    upper->addWidget(lower);
    upper->setSizes({220, 300});

    summaryLabel = new QLabel(QStringLiteral("请选择要导入的文件（CSV）。"), this);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setWordWrap(true);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setVisible(false);

    checkButton = new QPushButton(QStringLiteral("检查"), this);
    checkButton->setObjectName(QStringLiteral("checkButton"));
    importButton = new QPushButton(QStringLiteral("导入"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setEnabled(false);
    exportRefusedButton = new QPushButton(QStringLiteral("导出不能导入的行..."), this);
    exportRefusedButton->setObjectName(QStringLiteral("exportRefusedButton"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkButton);
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(exportRefusedButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(upper, 1);
    layout->addWidget(summaryLabel);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    resize(900, 640);
    // With no rows loaded yet this leaves import and export disabled and hides the progress bar.
    setBusy(false);

    connect(chooseButton, &QPushButton::clicked, this, &TFdr::chooseFile);
    // activated fires only on a user choice, so the programmatic setCurrentIndex in loadFile does
    // not decode twice; loadFile calls decode itself.
    connect(encodingBox, &QComboBox::activated, this, [this] { decode(); });
    // The update option changes which rows checkImport counts as inserts, updates or unchanged, so
    // an earlier check no longer holds.
    connect(updateExistingBox, &QCheckBox::toggled, this, [this] { m_checkedValid = false; });
    connect(checkButton, &QPushButton::clicked, this, &TFdr::checkRows);
    connect(importButton, &QPushButton::clicked, this, &TFdr::importRows);
    // Only sets a flag; the progress callback in importRows reads it between rows and then stops
    // the write.
    connect(cancelButton, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    connect(exportRefusedButton, &QPushButton::clicked, this, &TFdr::exportRefused);
    // Goes through the overridden reject, so the 关闭 button behaves like Escape.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Uses the non-native dialog and accepts only an existing file; cancelling leaves the loaded file
// and its rows untouched.
void TFdr::chooseFile() {
    QFileDialog dialog(this, QStringLiteral("选择要导入的文件"), frame::documentsFolder(),
                       QStringLiteral("逗号分隔文件(*.csv *.CSV);;所有文件(*)"));
    dialog.setObjectName(QStringLiteral("openFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    loadFile(dialog.selectedFiles().value(0));
}

// Reads the whole file into m_bytes. On an open failure it shows the error, returns false, and
// keeps the previous bytes, rows and check.
bool TFdr::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        shell::tell(shell::kOrvantaTitle,
                    QStringLiteral("无法打开文件“%1”: %2").arg(path, file.errorString()),
                    QStringLiteral("不能导入!"));
        return false;
    }
    m_bytes = file.readAll();
    fileEdit->setText(QDir::toNativeSeparators(path));
    const TextEncoding guessed = detectEncoding(m_bytes);
    // The detected encoding selects its combo entry, and decode then reads the bytes with it, so a
    // wrong guess can be corrected by choosing the other entry.
    encodingBox->setCurrentIndex(encodingBox->findData(int(guessed)));
    decode();
    return true;
}

// Reparses the stored bytes from scratch, so switching the encoding rebuilds the preview and the
// mapping and throws away any earlier check and its refused rows.
void TFdr::decode() {
    const auto encoding = TextEncoding(encodingBox->currentData().toInt());
    m_rows = parseCsv(decodeText(m_bytes, encoding));
    m_checkedValid = false;
    m_checked = CheckedImport();
    refusedGrid->setRowCount(0);
    fillPreview();
    fillMapping(guessMapping(m_fields, m_rows));
    // fillMapping has just set m_headingRow, so the count leaves out the heading and the rows
    // above it: 12 parsed rows with the heading at row 0 give 11, and 12 rows with no heading (-1)
    // give 12.
    summaryLabel->setText(QStringLiteral("文件共%1行数据。请核对字段对应，然后按“检查”。")
                              .arg(qMax(0, int(m_rows.size()) - m_headingRow - 1)));
    setBusy(false);
}

// Column 0 shows each row's line number in the file; the file's columns follow from column 1, as
// many as the widest of the first kPreviewRows rows.
void TFdr::fillPreview() {
    int columns = 0;
    const int shown = qMin(int(m_rows.size()), kPreviewRows);
    for (int r = 0; r < shown; ++r)
        columns = qMax(columns, int(m_rows[r].fields.size()));
    previewGrid->clear();
    previewGrid->setColumnCount(columns + 1);
    QStringList titles{QStringLiteral("行号")};
    for (int c = 0; c < columns; ++c)
        titles << QStringLiteral("第%1列").arg(c + 1);
    previewGrid->setHorizontalHeaderLabels(titles);
    previewGrid->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        previewGrid->setItem(r, 0, item(QString::number(m_rows[r].line)));
        for (int c = 0; c < m_rows[r].fields.size(); ++c)
            previewGrid->setItem(r, c + 1, item(m_rows[r].fields[c]));
    }
}

// One combo per import field. Each offers "not imported" (data -1) and then every column seen in
// the heading or in the first kPreviewRows rows (data = column index).
void TFdr::fillMapping(const ImportMapping& mapping) {
    m_headingRow = mapping.headingRow;
    const QStringList headings = m_headingRow >= 0 ? m_rows[m_headingRow].fields : QStringList();
    int columns = int(headings.size());
    for (const CsvRow& row : m_rows.mid(0, kPreviewRows))
        columns = qMax(columns, int(row.fields.size()));
    mappingGrid->setRowCount(int(m_fields.size()));
    for (int f = 0; f < m_fields.size(); ++f) {
        const ImportField& field = m_fields[f];
        mappingGrid->setItem(
            f, 0, item(field.required ? field.label + QStringLiteral(" *") : field.label));
        auto* box = new QComboBox(mappingGrid);
        box->setObjectName(QStringLiteral("map_") + field.column);
        box->addItem(QStringLiteral("（不导入）"), -1);
        for (int c = 0; c < columns; ++c)
            box->addItem(columnCaption(c, headings.value(c)), c);
        // A guessed column that the box does not offer makes findData return -1, which qMax turns
        // into index 0, "not imported"; a field with no guess defaults to -1, which also lands on
        // index 0.
        box->setCurrentIndex(qMax(0, box->findData(mapping.columns.value(f, -1))));
        // A changed mapping makes the last check stale, and the next import checks again.
        connect(box, &QComboBox::activated, this, [this] { m_checkedValid = false; });
        mappingGrid->setCellWidget(f, 1, box);
    }
}

// Reads the mapping back from the combos in field order. A row with no combo counts as -1, so
// columns always holds one entry per field.
ImportMapping TFdr::currentMapping() const {
    ImportMapping mapping;
    mapping.headingRow = m_headingRow;
    for (int f = 0; f < m_fields.size(); ++f) {
        const auto* box = qobject_cast<QComboBox*>(mappingGrid->cellWidget(f, 1));
        mapping.columns << (box ? box->currentData().toInt() : -1);
    }
    return mapping;
}

// Returns false when there is nothing to check or the database check throws; importRows relies on
// this to abort.
bool TFdr::checkRows() {
    if (m_rows.isEmpty()) {
        shell::tell(shell::kOrvantaTitle, QStringLiteral("没有可导入的数据。"),
                    QStringLiteral("请先选择文件!"));
        return false;
    }
    ImportOptions options;
    options.updateExisting = updateExistingBox->isChecked();
    try {
        m_checked = checkImport(m_ctx.db(), m_kind, m_rows, currentMapping(), options);
        // The prompt lists at most the first eight unknown category names. On a yes the whole
        // check runs again with createCategories set, so the counts and refusals take the new
        // categories into account.
        if (!m_checked.unknownCategories.isEmpty() &&
            shell::ask(shell::kOrvantaTitle,
                       QStringLiteral("文件中有%1个帐套中没有的分类: %2")
                           .arg(m_checked.unknownCategories.size())
                           .arg(m_checked.unknownCategories.mid(0, 8).join(QStringLiteral("、"))),
                       QStringLiteral("要新建这些分类吗？"))) {
            options.createCategories = true;
            m_checked = checkImport(m_ctx.db(), m_kind, m_rows, currentMapping(), options);
        }
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("无法检查文件: ") + e.driverText());
        return false;
    }
    m_checkedValid = true;
    showChecked();
    return true;
}

// Fills the refused list and the summary from m_checked; the counts of rows, refusals and
// unchanged rows are taken straight from the check result.
void TFdr::showChecked() {
    refusedGrid->setRowCount(int(m_checked.refused.size()));
    for (int r = 0; r < m_checked.refused.size(); ++r) {
        const RefusedRow& row = m_checked.refused[r];
        refusedGrid->setItem(r, 0, item(QString::number(row.line)));
        refusedGrid->setItem(r, 1, item(row.code));
        refusedGrid->setItem(r, 2, item(row.reason));
    }
    QString text =
        QStringLiteral("可导入%1行（新增%2，更新%3），不能导入%4行，与帐套相同不需导入%5行")
            .arg(m_checked.rows.size())
            .arg(m_checked.inserts())
            .arg(m_checked.updates())
            .arg(m_checked.refused.size())
            .arg(m_checked.unchanged);
    if (!m_checked.newCategories.isEmpty())
        text += QStringLiteral("，将新建分类%1个").arg(m_checked.newCategories.size());
    summaryLabel->setText(text + QStringLiteral("。"));
    setBusy(false);
}

void TFdr::importRows() {
    // A stale or missing check is redone first, and a failed check ends the import.
    if (!m_checkedValid && !checkRows())
        return;
    if (m_checked.rows.isEmpty()) {
        shell::tell(shell::kOrvantaTitle, summaryLabel->text(),
                    QStringLiteral("没有需要导入的行!"));
        return;
    }
    // When some rows are refused the user must agree to write only the accepted ones.
    if (!m_checked.refused.isEmpty() &&
        !shell::ask(shell::kOrvantaTitle,
                    QStringLiteral("有%1行不能导入，见列表。").arg(m_checked.refused.size()),
                    QStringLiteral("只导入其余的%1行吗？").arg(m_checked.rows.size())))
        return;
    m_cancelRequested = false;
    setBusy(true);
    progressBar->setRange(0, int(m_checked.rows.size()));
    progressBar->setValue(0);
    // The callback moves the bar to the count done so far. Its return value tells writeImport
    // whether to go on: false after 取消 was pressed.
    const frame::Result result = writeImport(m_ctx.db(), m_kind, m_checked, [this](int done, int) {
        progressBar->setValue(done);
        // Lets the 取消 click and the bar repaint be handled while the write runs on this thread.
        QCoreApplication::processEvents();
        return !m_cancelRequested;
    });
    setBusy(false);
    // The table has changed, so any further import must check again against its new contents.
    m_checkedValid = false;
    // Nothing status is reported here as a cancelled import with no records written.
    if (result.status == frame::Result::Status::Nothing) {
        summaryLabel->setText(QStringLiteral("导入已取消，没有导入任何记录。"));
        return;
    }
    // When shell::show returns false the summary and the completion message are skipped.
    if (!shell::show(this, result))
        return;
    // The summary reports the counts from the check, the rows that were handed to writeImport.
    const int written = int(m_checked.rows.size());
    summaryLabel->setText(QStringLiteral("已导入%1行（新增%2，更新%3）。")
                              .arg(written)
                              .arg(m_checked.inserts())
                              .arg(m_checked.updates()));
    shell::tell(shell::kOrvantaTitle, summaryLabel->text(), QStringLiteral("导入完成!"));
}

// Does nothing while there are no refused rows. The suggested file name is the imported file's
// base name with "_不能导入.csv" added.
void TFdr::exportRefused() {
    if (m_checked.refused.isEmpty())
        return;
    const QString path = frame::chooseSaveFile(
        this, QStringLiteral("sd"), QStringLiteral("导出不能导入的行"),
        QStringLiteral("逗号分隔文件(*.CSV)"), QStringLiteral("csv"),
        QFileInfo(fileEdit->text()).completeBaseName() + QStringLiteral("_不能导入.csv"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, a short write or a failed commit leaves any existing file as it was.
    QSaveFile file(path);
    const QByteArray bytes = refusedCsv(m_checked.refused);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        frame::ModalRunner::error(
            this, QStringLiteral("导出失败：无法写入文件“%1”。%2").arg(path, file.errorString()));
}

// 取消 is enabled only while an import runs, so Escape and 关闭 are ignored until writeImport returns.
void TFdr::reject() {
    if (!cancelButton->isEnabled())
        QDialog::reject();
}

// While busy, everything that could change the file, the mapping or the check is disabled, and so
// is closing; only 取消 stays active.
void TFdr::setBusy(bool busy) {
    progressBar->setVisible(busy);
    cancelButton->setEnabled(busy);
    for (QWidget* w : std::initializer_list<QWidget*>{chooseButton, encodingBox, updateExistingBox,
                                                      mappingGrid, checkButton, closeButton})
        w->setEnabled(!busy);
    // Import needs parsed rows, and export needs refused rows from the last check.
    importButton->setEnabled(!busy && !m_rows.isEmpty());
    exportRefusedButton->setEnabled(!busy && !m_checked.refused.isEmpty());
}

} // namespace master
