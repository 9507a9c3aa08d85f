#pragma once
// The six pages of the enabling wizard (TFztqyxd), one class each. A page is its heading over
// a panel and holds the boxes and links of its step; what the wizard does when a page is left
// or a link is pressed stays in the wizard, which shows the pages in its own frame.

#include <QVector>
#include <QWidget>
#include <functional>

class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace companyui {

class WizardPage : public QWidget {
    Q_OBJECT
public:
    // Page `index` (0 to 5, objectName TabSheet1 ... TabSheet6) under `heading`.
    WizardPage(int index, const QString& heading, QWidget* parent);

protected:
    QFrame* panel() const { return m_panel; }
    // A wrapped line of explanation on the panel.
    QLabel* note(const QString& text);
    // A link on the panel: a flat button that looks like a hyperlink.
    QPushButton* link(const QString& objectName, const QString& text);

private:
    QFrame* m_panel = nullptr;
};

// 第一步: the company boxes, added by `addCompanyRows` (the wizard's own), and the note on
// printed documents.
class CompanyPage : public WizardPage {
    Q_OBJECT
public:
    CompanyPage(const std::function<void(QFormLayout*, QWidget*)>& addCompanyRows, QWidget* parent);
};

// 第二步: the year.
class YearPage : public WizardPage {
    Q_OBJECT
public:
    explicit YearPage(QWidget* parent);
    QLineEdit* yearEdit = nullptr; // MaskEdit1: 启用年度：, four digits
};

// 第三步: the twelve periods' first and last days. Period n starts in box 2n-2 and ends in
// box 2n-1 (objectNames Edit1 ... Edit24).
class PeriodPage : public WizardPage {
    Q_OBJECT
public:
    explicit PeriodPage(QWidget* parent);
    QVector<QLineEdit*> dateBoxes;
};

// 第四步: the master windows and the copy of master data from another account set.
class MastersPage : public WizardPage {
    Q_OBJECT
public:
    explicit MastersPage(QWidget* parent);
    QPushButton* products = nullptr;    // LinkProducts: 商品档案
    QPushButton* suppliers = nullptr;   // LinkSuppliers: 供应商档案
    QPushButton* customers = nullptr;   // LinkCustomers: 客户档案
    QPushButton* salesmen = nullptr;    // LinkSalesmen: 业务员档案
    QPushButton* warehouses = nullptr;  // LinkWarehouses: 仓库档案
    QPushButton* copyMasters = nullptr; // LinkCopyMasters: 提取档案资料
};

// 第五步: the opening stock.
class OpeningStockPage : public WizardPage {
    Q_OBJECT
public:
    explicit OpeningStockPage(QWidget* parent);
    QPushButton* openingStock = nullptr; // LinkOpeningStock: 期初结存
};

// 第六步: enabling the account set.
class EnablePage : public WizardPage {
    Q_OBJECT
public:
    explicit EnablePage(QWidget* parent);
    QPushButton* enable = nullptr; // LinkEnable: 启用帐套
};

} // namespace companyui
