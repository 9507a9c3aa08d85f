/*
 * Builds the six steps of the enabling wizard as widgets. Each step class passes its index and
 * heading to WizardPage, which puts the heading above a panel that stretches. The step then lays
 * its own form, grid or box onto that panel and uses note() and link() to create hints and flat
 * link buttons as children of it. The pages only create widgets and expose them as public members.
 * Nothing here reacts to input, so the owner connects the links and reads the boxes.
 */
#include "company/ui/wizardpages.h"

#include "frame/ui/theme.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace companyui {

WizardPage::WizardPage(int index, const QString& heading, QWidget* parent) : QWidget(parent) {
    // index counts from zero but the object name counts from one: index 0 gives TabSheet1 and
    // index 5 gives TabSheet6.
    setObjectName(QStringLiteral("TabSheet%1").arg(index + 1));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* title = new QLabel(heading, this);
    title->setObjectName(QStringLiteral("Heading"));
    QFont font = title->font();
    // The heading is four points larger than the label's own font, so it follows the base size
    // rather than a fixed size.
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    title->setFont(font);
    frame::setRole(title, QStringLiteral("heading"));
    layout->addWidget(title);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    // The panel gets stretch factor 1 and the heading gets 0, so all extra height goes to the
    // panel.
    layout->addWidget(m_panel, 1);
}

QLabel* WizardPage::note(const QString& text) {
    // The label is made a child of the panel but is not placed in a layout; each caller adds it to
    // the panel's layout.
    auto* label = new QLabel(text, m_panel);
    label->setWordWrap(true);
    frame::setRole(label, QStringLiteral("hint"));
    return label;
}

QPushButton* WizardPage::link(const QString& objectName, const QString& text) {
    auto* button = new QPushButton(text, m_panel);
    button->setObjectName(objectName);
    frame::setRole(button, QStringLiteral("link"));
    button->setFlat(true);
    // With autoDefault off, a focused link in a dialog is not pressed by Enter.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

CompanyPage::CompanyPage(const std::function<void(QFormLayout*, QWidget*)>& addCompanyRows,
                         QWidget* parent)
    : WizardPage(0, QStringLiteral("第一步：输入单位信息"), parent) {
    // The form becomes the panel's layout. The callback receives both the form and the panel, so
    // the rows it adds belong to the panel, and the printing note always comes after them.
    auto* form = new QFormLayout(panel());
    form->setContentsMargins(18, 16, 18, 16);
    form->setVerticalSpacing(10);
    addCompanyRows(form, panel());
    form->addRow(note(QStringLiteral("注意:公司的名称将出现在打印的单据的报表上,请认真填写")));
}

YearPage::YearPage(QWidget* parent)
    : WizardPage(1, QStringLiteral("第二步：输入启用年度"), parent) {
    auto* form = new QFormLayout(panel());
    form->setContentsMargins(18, 16, 18, 16);
    yearEdit = new QLineEdit(panel());
    yearEdit->setObjectName(QStringLiteral("MaskEdit1"));
    // Mask 0000 requires four digits and shows '_' in each unfilled place, so hasAcceptableInput()
    // stays false until all four are typed.
    yearEdit->setInputMask(QStringLiteral("0000;_"));
    yearEdit->setFixedWidth(90);
    form->addRow(QStringLiteral("启用年度："), yearEdit);
    form->addRow(
        note(QStringLiteral("输入四位数字的年度，下一步将按该年度计算十二个营业期的日期。")));
}

PeriodPage::PeriodPage(QWidget* parent)
    : WizardPage(2, QStringLiteral("第三步：输入营业期"), parent) {
    // Two columns of six periods: 第n期 [first day] 至 [last day].
    auto* grid = new QGridLayout(panel());
    grid->setContentsMargins(18, 14, 18, 14);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(7);
    // Periods 0 to 5 fill rows 0 to 5 starting at column 0, and periods 6 to 11 fill the same rows
    // starting at column 5. For example, period 7 (the eighth) goes to row 1, column 5.
    for (int period = 0; period < 12; ++period) {
        const int row = period % 6;
        const int column = (period / 6) * 5;
        grid->addWidget(new QLabel(QStringLiteral("第%1期").arg(period + 1), panel()), row, column);
        for (int end = 0; end < 2; ++end) {
            auto* box = new QLineEdit(panel());
            // Boxes are numbered across the whole page and appended in that order, so
            // dateBoxes[2*period] is the first day and dateBoxes[2*period+1] is the last. For
            // example, period 7 uses Edit15 and Edit16 at indexes 14 and 15.
            box->setObjectName(QStringLiteral("Edit%1").arg(2 * period + end + 1));
            box->setFixedWidth(100);
            box->setMaxLength(10);
            dateBoxes << box;
            // end 0 lands at column+1 and end 1 at column+3, which leaves column+2 for the 至 label
            // between them.
            grid->addWidget(box, row, column + 1 + 2 * end);
        }
        grid->addWidget(new QLabel(QStringLiteral("至"), panel()), row, column + 2);
    }
    // Column 4 holds no widget, so its minimum width is the gap between the two halves.
    grid->setColumnMinimumWidth(4, 24);
    // The note sits in row 6 and spans all ten columns, below both halves.
    grid->addWidget(note(QStringLiteral("日期格式为yyyy-mm-dd，可以逐个修改。")), 6, 0, 1, 10);
}

MastersPage::MastersPage(QWidget* parent)
    : WizardPage(3, QStringLiteral("第四步：输入基础档案"), parent) {
    auto* box = new QVBoxLayout(panel());
    box->setContentsMargins(18, 14, 18, 14);
    box->setSpacing(4);
    // The five master links share a grid two rows deep. The empty column 3 takes all extra width,
    // so the links stay packed at the left.
    auto* links = new QGridLayout;
    products = link(QStringLiteral("LinkProducts"), QStringLiteral("商品档案"));
    suppliers = link(QStringLiteral("LinkSuppliers"), QStringLiteral("供应商档案"));
    customers = link(QStringLiteral("LinkCustomers"), QStringLiteral("客户档案"));
    salesmen = link(QStringLiteral("LinkSalesmen"), QStringLiteral("业务员档案"));
    warehouses = link(QStringLiteral("LinkWarehouses"), QStringLiteral("仓库档案"));
    copyMasters = link(QStringLiteral("LinkCopyMasters"), QStringLiteral("提取档案资料"));
    links->addWidget(products, 0, 0);
    links->addWidget(suppliers, 0, 1);
    links->addWidget(customers, 0, 2);
    links->addWidget(salesmen, 1, 0);
    links->addWidget(warehouses, 1, 1);
    links->setColumnStretch(3, 1);
    box->addLayout(links);
    box->addSpacing(14);
    // The copy link sits apart from the grid, below a gap, with its two notes under it.
    box->addWidget(copyMasters, 0, Qt::AlignLeft);
    box->addWidget(note(QStringLiteral("  该功能可一次性从以前的或其它的帐套中提取出基础档案，"
                                       "节省你再次输入它们所用的时间！")));
    box->addWidget(note(QStringLiteral("最常见的用法是从新年度帐套中提取上年的基础档案！")));
    box->addStretch();
}

OpeningStockPage::OpeningStockPage(QWidget* parent)
    : WizardPage(4, QStringLiteral("第五步：输入期初库存"), parent) {
    auto* box = new QVBoxLayout(panel());
    box->setContentsMargins(18, 14, 18, 14);
    openingStock = link(QStringLiteral("LinkOpeningStock"), QStringLiteral("期初结存"));
    box->addWidget(openingStock, 0, Qt::AlignLeft);
    box->addWidget(note(QStringLiteral("录入各仓库中已有商品的期初数量和金额。启用帐套时，"
                                       "未作废的期初结存单将作为第1期的期初值。")));
    box->addStretch();
}

EnablePage::EnablePage(QWidget* parent) : WizardPage(5, QStringLiteral("第六步:启用账套"), parent) {
    auto* box = new QVBoxLayout(panel());
    box->setContentsMargins(18, 14, 18, 14);
    enable = link(QStringLiteral("LinkEnable"), QStringLiteral("启用帐套"));
    box->addWidget(enable, 0, Qt::AlignLeft);
    box->addWidget(note(QStringLiteral("启用后即可录入业务单据；期初结存单不能再新增、修改或作废。"
                                       "启用后请重新登录帐套。")));
    box->addStretch();
}

} // namespace companyui
