/*
 * Builds a modal check list of a grid's columns in their on-screen order, each item ticked when
 * its column is shown, and maps the ticks back onto the grid. The constructor fills the list and,
 * in step with it, m_columns, which holds the model column behind each list row. Nothing touches
 * the grid until applyToGrid is called, and the caller calls it only once the dialog is accepted.
 */
#include "frame/ui/columnchooser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFlm::TFlm(QTableView* grid, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_grid(grid) {
    setObjectName(QStringLiteral("TFlm"));
    setWindowTitle(QStringLiteral("设置栏目"));
    setModal(true);

    columnList = new QListWidget(this);
    columnList->setObjectName(QStringLiteral("CLBlm"));
    const QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemModel* model = grid->model();
    // Without a model the list stays empty. Columns are counted from the model, so hidden columns
    // are listed too, unticked.
    const int columns = model ? model->columnCount() : 0;
    for (int visual = 0; visual < columns; ++visual) {
        // Walks the visual order and maps it back to model columns: if the user dragged model
        // column 3 to the front, visual 0 gives column 3, and list row 0 stands for it.
        const int column = header->logicalIndex(visual);
        auto* item = new QListWidgetItem(
            model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), columnList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(grid->isColumnHidden(column) ? Qt::Unchecked : Qt::Checked);
        // m_columns and the list rows stay parallel: row i of the list is model column
        // m_columns[i].
        m_columns << column;
    }

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(columnList, 1);
    layout->addLayout(buttons);
    resize(240, 320);
}

void TFlm::applyToGrid() const {
    // Only a fully checked item shows its column; any other check state hides it.
    for (int i = 0; i < m_columns.size(); ++i)
        m_grid->setColumnHidden(m_columns[i], columnList->item(i)->checkState() != Qt::Checked);
}
