#pragma once
// The partner statement windows 供应商对帐单 (TFgysdzd_rp) and 客户对帐单 (TFkhdzd_rp) and the
// aging window 帐龄分析 (TFzlfx_rp), on the report window (reports/statements.h).
//
// - A statement window has a panel above its grid: the partner's code (Edit1) with the
//   partner picker beside it (Button1) and its name, the first and last date
//   (DateTimePicker1, DateTimePicker2; the first day of the login month and the login date).
//   " 查询 " reads the statement of the panel; a missing or unknown partner or a first date
//   after the last is told and nothing is read. The rows: 期初余额, the entries with their
//   running balance, 期末余额. 打印 and 预览 print it as a letter to the partner: the company's
//   name, address and phone, the title, the partner's name and address, the period and the
//   opening balance, the rows, the closing balance, a request to confirm, the signature lines.
//   导出 writes the rows as CSV.
// - The aging window has a panel: the side (ComboBox1 应付帐款(供应商) / 应收帐款(客户)), the
//   date (DateTimePicker1) and the three edges in days (SpinEdit1..3, 30, 60, 90); " 查询 "
//   reads the aging and names the columns after the edges; edges out of order are told. A
//   stacked bar per partner beside the grid. 联查 (and a double click on a row) opens the
//   partner's statement from the oldest unsettled document's date to the aging's date,
//   through the navigator (the statement's right is checked there).

#include "frame/ui/reportwindow.h"
#include "reports/statements.h"

#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace shell {
class Navigator;
}

namespace reports {

class StatementWindow : public frame::ReportWindow {
    Q_OBJECT
public:
    StatementWindow(const StatementKind& kind, store::LoginContext& ctx, QWidget* parent = nullptr);

    const StatementKind& kind() const { return m_kind; }
    const Statement& statement() const { return m_statement; }

    QLineEdit* partnerEdit = nullptr;         // Edit1 the partner's code
    QToolButton* pickPartnerButton = nullptr; // Button1 "…"
    QLabel* partnerNameLabel = nullptr;       // Label4 the partner's name
    QDateEdit* fromEdit = nullptr;            // DateTimePicker1 起始日期
    QDateEdit* toEdit = nullptr;              // DateTimePicker2 终止日期

    void query() override;
    // Fills the panel and reads the statement.
    void showPartner(const StatementRequest& request);
    void pickPartner();
    frame::BandReport printedPages() const override;

private:
    const StatementKind& m_kind;
    Statement m_statement;
    PartnerInfo m_company;
};

class AgingWindow : public frame::ReportWindow {
    Q_OBJECT
public:
    AgingWindow(store::LoginContext& ctx, shell::Navigator* navigator, QWidget* parent = nullptr);

    QComboBox* sideBox = nullptr; // ComboBox1 应付帐款 / 应收帐款
    QDateEdit* atEdit = nullptr;  // DateTimePicker1 the aging's date
    QSpinBox* edgeEdits[3] = {};  // SpinEdit1..3 the edges in days
    PartnerSide side() const;
    // Chooses the side without reading (before the window shows).
    void setSide(PartnerSide side);
    AgingBuckets buckets() const;

    void query() override;
    void openDocument() override;
    // The statement window the last 联查 opened (null when closed or none).
    QWidget* lastOpened() const { return m_opened; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<shell::Navigator> m_navigator;
    QPointer<QWidget> m_opened;
    QVector<AgingRow> m_rows;
    bool m_shown = false;
};

// Registers the three windows with the navigator, and the statement button of the supplier
// and customer browsers.
void registerStatementWindows();

} // namespace reports
