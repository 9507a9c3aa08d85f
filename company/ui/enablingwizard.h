#pragma once
// The enabling wizard 账套启用向导: six pages that lead a new account set from the template
// state to enabled - company data, the year, the twelve period dates, the master records
// (with the copy from another account set), the opening stock, and the enabling itself.
// Each "下一步" that writes does so in one transaction; a refusal keeps the wizard on its
// page, except that a period date box that is not a date, found when the year page is left,
// leads to that box on the period page. "上一步" always goes back and checks nothing. The links
// open the master windows and the opening-stock window through the window registry, without a
// rights check. The pages themselves are the page classes of wizardpages.h; this class is
// their frame (the step list, the pages, the button rows, 退出) and does what leaving a page
// or pressing a link does.

#include "company/ui/companyboxes.h"
#include "store/logincontext.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class Tdm;

namespace shell {
class Navigator;
}

// The company boxes of page 0, companyNameEdit ... postcodeEdit, come from companyui::CompanyBoxes.
class TFztqyxd : public QDialog, public companyui::CompanyBoxes {
    Q_OBJECT
public:
    static constexpr int kPageCount = 6;

    // `navigator` opens the linked windows; without one the wizard uses a navigator of its own.
    TFztqyxd(store::LoginContext& ctx, Tdm* dm, shell::Navigator* navigator, QWidget* mainWindow,
             QWidget* parent = nullptr);

    // Reads the company row into the first page. False with a Chinese message in *error.
    bool load(QString* error);

    int currentPage() const;
    // True once 启用帐套 has enabled the account set (the wizard then closes).
    bool enabledAccountSet() const { return m_enabled; }

    QStackedWidget* pages = nullptr;   // PageControl1
    QPushButton* exitButton = nullptr; // Button3: 退出, on every page until page 5 is reached

    // Page 1: the year.
    QLineEdit* yearEdit = nullptr; // MaskEdit1: 启用年度：, four digits
    // Page 2 (PeriodPage): Edit1 ... Edit24; period n starts in Edit(2n-1), ends in Edit(2n).
    QVector<QLineEdit*> dateBoxes;

    // "下一步" of pages 0 to 4 (NextButton0 ... NextButton4), "上一步" of pages 1 to 5
    // (BackButton1 ... BackButton5), and the "退出" of page 5 (CloseButton5).
    QVector<QPushButton*> nextButtons;
    QVector<QPushButton*> backButtons;
    QPushButton* closeButton = nullptr; // CloseButton5

    // The links (objectName in brackets).
    QPushButton* LinkProducts = nullptr;     // 商品档案 (LinkProducts)
    QPushButton* LinkSuppliers = nullptr;    // 供应商档案
    QPushButton* LinkCustomers = nullptr;    // 客户档案
    QPushButton* LinkSalesmen = nullptr;     // 业务员档案
    QPushButton* LinkWarehouses = nullptr;   // 仓库档案
    QPushButton* LinkCopyMasters = nullptr;  // 提取档案资料
    QPushButton* LinkOpeningStock = nullptr; // 期初结存
    QPushButton* LinkEnable = nullptr;       // 启用帐套

public Q_SLOTS:
    void goNext();
    void goBack();
    void leave();
    void copyMasterData();
    void enableAccountSet();

Q_SIGNALS:
    // The account set has just been enabled; the wizard closes right after.
    void accountSetEnabled();

private:
    // Page `page` (companyui's page classes), its controls taken into the members above.
    QWidget* createPage(int page);
    // The row of 上一步 / 下一步 (or 退出 on the last page) shown under page `page`.
    QWidget* buildButtonRow(int page);
    void showPage(int page);
    bool leaveCompanyPage();
    bool leaveYearPage();
    bool leavePeriodPage();
    void openLinked(const QString& windowClass, const QString& routeId, bool modalOverWizard);
    void setDateBoxes(const QStringList& texts);
    QStringList dateBoxTexts() const;
    void tellBadDate(int box);

    store::LoginContext& m_ctx;
    Tdm* m_dm;
    QPointer<shell::Navigator> m_navigator;
    QWidget* m_mainWindow;
    QStackedWidget* m_buttonRows = nullptr;
    QVector<QLabel*> m_steps;
    bool m_enabled = false;
};
