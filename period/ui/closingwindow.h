#pragma once
// The month-end closing window 月末结转: the twelve periods with their dates and whether they
// are closed ("已结转" / "末结转"), 结转 to close the current period (not in period 12) and
// 退出; in period 12 a line says that the year ends there and 年终结转 starts the next one.
// The closing itself, with the backup it writes first, is period::closePeriod
// (period/closing.h); after it the window closes and asks for a re-login.

#include "store/logincontext.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace frame {
class RowsModel;
}

class TFymjz : public QDialog {
    Q_OBJECT
public:
    explicit TFymjz(store::LoginContext& ctx, QWidget* parent = nullptr);

    // Reads KJQJ; false with the database's message in *error.
    bool load(QString* error);
    // True once a closing succeeded: the opener runs the re-login after the window.
    bool closed() const { return m_closed; }
    const QString& backupPath() const { return m_backupPath; }

    QTableView* periodGrid = nullptr;         // DBGrid1: the periods
    QPushButton* closePeriodButton = nullptr; // Button1: 结转
    QPushButton* exitButton = nullptr;        // Button2: 退出
    QLabel* yearEndHint = nullptr; // in period 12: why 结转 is off, and what comes next

public Q_SLOTS:
    void closeCurrentPeriod();
    void leave();

Q_SIGNALS:
    void periodClosed();

private:
    store::LoginContext& m_ctx;
    frame::RowsModel* m_periods = nullptr;
    bool m_closed = false;
    QString m_backupPath;
};
