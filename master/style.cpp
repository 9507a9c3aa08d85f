#include "master/style.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace master {

void setUpGrid(QTableView* grid, const QString& selection, const QString& selectionText) {
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setWordWrap(false);
    grid->setStyleSheet(QStringLiteral("QTableView { selection-background-color: %1;"
                                       " selection-color: %2; }")
                            .arg(selection, selectionText));
}

namespace {

class TotalRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.siblingAtColumn(0).data().toString() == QStringLiteral("合计")) {
            option->palette.setColor(QPalette::Text, Qt::red);
            option->palette.setColor(QPalette::HighlightedText, Qt::red);
        }
    }
};

} // namespace

void paintTotalRowsRed(QTableView* grid) {
    grid->setItemDelegate(new TotalRowDelegate(grid));
}

} // namespace master
