#pragma once
// The navigation desktop: the main window's central widget. A column of eight section
// captions selects a page; each page carries the clickable captions of its functions (rows
// of the navigation table, shell/routes.h). Page 5, 欢迎使用, is shown first and also
// shows the message board. The desktop opens nothing itself: a click asks for the route,
// and the main window's navigator applies the checks.

#include "desktop/navbuttons.h"
#include "desktop/overviewpanel.h"
#include "shell/messageboard.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QTextBrowser;

class TdesktopF : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoardWidth = 800;
    static constexpr int kBoardHeight = 600;

    explicit TdesktopF(QWidget* parent = nullptr);

    void setPage(int page);
    int currentPage() const;

    // The captions of a page, in the order shown; the one with this text, or nullptr.
    QList<shell::NavCaption*> captions(int page) const;
    shell::NavCaption* caption(int page, const QString& text) const;
    shell::SectionCaptionButton* sectionCaption(int page) const;

    // Page 5's message board.
    void showMessage(const shell::BoardMessage& message);
    // The line under the welcome heading: who works on which company's books.
    void setLoginInfo(const QString& userName, const QString& companyName);

    // Where the 800 x 600 board sits (centred on the desktop).
    QRect boardGeometry() const;

    QLabel* boardSubject = nullptr;    // 公告板: subject (mesid)
    QLabel* boardTime = nullptr;       // 发布时间: (mestime)
    QLabel* boardPublisher = nullptr;  // 发布人 (userm)
    QTextBrowser* boardText = nullptr; // message text (mesmemo)
    OverviewPanel* overview = nullptr; // the business overview above the board

public Q_SLOTS:
    // After a "单据查询" pop-up closed: its caption returns to its normal colour.
    void resetCaption(const QString& routeId);

Q_SIGNALS:
    void routeRequested(const QString& routeId, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildPage(int page);
    QWidget* buildWelcomePage();
    QWidget* buildSystemPage();
    QWidget* pageHeader(int page, QWidget* parent);
    shell::NavCaption* makeCaption(const QString& routeId, const QString& text, QWidget* parent);
    void placeBoard();

    QWidget* m_board = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<shell::SectionCaptionButton*> m_sections;
    QLabel* m_loginInfo = nullptr;
};
