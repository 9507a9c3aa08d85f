/*
 * Dialog that lets the user show or hide the columns of a table view. The constructor reads the
 * header once and adds one checkable item per column, in the order the columns appear on screen.
 * It also records each item's model column. applyToGrid() writes the check states back as the
 * grid's hidden flags and changes nothing else.
 */
#include "frame/ui/tflm.h"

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

    CLBlm = new QListWidget(this);
    CLBlm->setObjectName(QStringLiteral("CLBlm"));
    const QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemModel* model = grid->model();
    // A grid without a model gives an empty list, and applyToGrid() then does nothing.
    const int columns = model ? model->columnCount() : 0;
    for (int visual = 0; visual < columns; ++visual) {
        // Maps the on-screen position to the model column, so the list follows columns the user
        // dragged; m_columns[i] is the model column of list item i.
        const int column = header->logicalIndex(visual);
        auto* item = new QListWidgetItem(
            model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), CLBlm);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // A hidden column starts unchecked; every other column starts checked.
        item->setCheckState(grid->isColumnHidden(column) ? Qt::Unchecked : Qt::Checked);
        m_columns << column;
    }

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CLBlm, 1);
    layout->addLayout(buttons);
    resize(240, 320);
}

// Pairs list item i with m_columns[i], so it depends on the list keeping exactly the items the
// constructor added; an item left checked shows its column again, an unchecked one hides it.
void TFlm::applyToGrid() const {
    for (int i = 0; i < m_columns.size(); ++i)
        m_grid->setColumnHidden(m_columns[i], CLBlm->item(i)->checkState() != Qt::Checked);
}
