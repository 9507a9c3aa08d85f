/*
 * Builds the navigation desktop: a fixed-size board centred over a painted gradient background.
 * The board holds a side bar of section captions and a stacked widget of pages, with one page for
 * each desktop page number, added in order. Section captions call setPage. Each function caption
 * made by makeCaption emits routeRequested with its route id and the cursor position, leaving the
 * opening to whoever listens. Pages are filled from shell::routesOnPage. The welcome page adds
 * start tiles, the overview panel and the message board. The system page picks its tiles by fixed
 * right codes. Every other page groups its routes into documents, reports and master files.
 */
#include "desktop/navigationdesktop.h"

#include "desktop/pictures.h"
#include "frame/ui/theme.h"

#include "shell/locks.h"
#include "shell/routes.h"
#include "velmora/version.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// --- Page texts --------------------------------------------------------------------------------

QString pageTitle(int page) {
    // The title is the trimmed text of the first section caption for this page; it is empty when
    // no section carries the page.
    for (const shell::SectionCaption& section : shell::sectionCaptions())
        if (section.page == page)
            return section.text.trimmed();
    return {};
}

// Pages not listed here, such as the welcome page, get an empty subtitle.
QString pageSubtitle(int page) {
    switch (page) {
    case shell::PagePurchase:
        return QStringLiteral("采购预定、采购入库、采购退货与付款，以及采购方面的报表");
    case shell::PageSales:
        return QStringLiteral("销售预定、销售出库、销售退货与收款，以及销售方面的报表");
    case shell::PageStock:
        return QStringLiteral("仓库调拔、其它入库与出库、盘点，以及库存方面的报表");
    case shell::PageMasters:
        return QStringLiteral("商品、客户、供应商、仓库与业务员档案");
    case shell::PageSystem:
        return QStringLiteral("期末结转、帐套设置与系统维护");
    case shell::PageFunds:
        return QStringLiteral("付款、收款与结算，以及往来对帐");
    case shell::PageReports:
        return QStringLiteral("采购、销售与库存的各类统计报表");
    default:
        return {};
    }
}

QLabel* groupLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("group"));
    return label;
}

// The group a caption belongs to on the ordinary pages.
enum class Group { Documents, Reports, Masters };
// Order matters: a caption on the report centre wins over the right code. Example: a route with
// right code "110" that is also listed on PageReports groups as a report, though "110" does not
// start with '2'.
Group groupOf(const shell::Route& route) {
    // A report is listed in the report centre too; its right may be a document's (the return
    // summaries are open to whoever may enter the returns).
    for (const shell::DesktopCaption& caption : route.captions)
        if (caption.page == shell::PageReports)
            return Group::Reports;
    if (route.rightCode.startsWith(QLatin1Char('2')))
        return Group::Reports;
    if (route.rightCode.startsWith(QLatin1Char('4')))
        return Group::Masters;
    return Group::Documents;
}

constexpr int kTileColumns = 5;
constexpr int kCompactColumns = 3;

} // namespace

// --- TdesktopF -------------------------------------------------------------------------------

TdesktopF::TdesktopF(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TdesktopF"));
    setAutoFillBackground(false);

    m_board = new QFrame(this);
    m_board->setObjectName(QStringLiteral("board"));
    // The board keeps one size whatever the window does; placeBoard only moves it.
    m_board->setFixedSize(kBoardWidth, kBoardHeight);
    auto* shadow = new QGraphicsDropShadowEffect(m_board);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    shadow->setColor(frame::colours::desktop::boardShadow);
    m_board->setGraphicsEffect(shadow);

    m_pages = new QStackedWidget(m_board);
    m_pages->setObjectName(QStringLiteral("Notebook1"));
    // Pages are added in page-number order, so a stack index equals its page number. setPage,
    // captions and currentPage rely on this.
    for (int page = 0; page < shell::kDesktopPageCount; ++page) {
        QWidget* w = page == shell::PageWelcome  ? buildWelcomePage()
                     : page == shell::PageSystem ? buildSystemPage()
                                                 : buildPage(page);
        w->setObjectName(QStringLiteral("page_%1").arg(page));
        m_pages->addWidget(w);
    }

    auto* layout = new QHBoxLayout(m_board);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());
    layout->addWidget(m_pages, 1);

    // Runs after the side bar exists, so the matching section is checked. showMessage({}) empties
    // the board labels until a real message is shown.
    setPage(shell::PageWelcome);
    showMessage({});
}

QWidget* TdesktopF::buildSidebar() {
    auto* sidebar = new QFrame(m_board);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(180);

    auto* logo = new QLabel(sidebar);
    logo->setObjectName(QStringLiteral("logo"));
    // Uses the desktop's device pixel ratio at construction time for a sharp logo.
    logo->setPixmap(desktop::picture(QStringLiteral("logo"), QSize(40, 40), devicePixelRatioF()));
    auto* name = new QLabel(QStringLiteral("Velmora"), sidebar);
    QFont nameFont = name->font();
    nameFont.setPointSize(15);
    nameFont.setBold(true);
    name->setFont(nameFont);
    frame::setRole(name, QStringLiteral("onDark"));
    auto* product = new QLabel(QStringLiteral("商务管理软件" VELMORA_PRODUCT_VERSION), sidebar);
    frame::setRole(product, QStringLiteral("onDarkSoft"));
    auto* nameBox = new QVBoxLayout;
    nameBox->setSpacing(0);
    nameBox->addWidget(name);
    nameBox->addWidget(product);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(18, 22, 10, 18);
    head->setSpacing(10);
    head->addWidget(logo);
    head->addLayout(nameBox, 1);

    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(2);
    column->addLayout(head);
    // One button per section caption, in listed order. Each click lambda copies its own page
    // number.
    for (const shell::SectionCaption& section : shell::sectionCaptions()) {
        auto* button = new shell::SectionCaptionButton(section.text, section.page, sidebar);
        m_sections << button;
        column->addWidget(button);
        connect(button, &QAbstractButton::clicked, this,
                [this, page = section.page] { setPage(page); });
    }
    column->addStretch();
    auto* company = new QLabel(QStringLiteral("Zentri科技"), sidebar);
    company->setAlignment(Qt::AlignCenter);
    frame::setRole(company, QStringLiteral("onDarkFaint"));
    column->addWidget(company);
    return sidebar;
}

QWidget* TdesktopF::pageHeader(int page, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* title = new QLabel(pageTitle(page), header);
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(pageSubtitle(page), header);
    subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    return header;
}

// QCursor::pos() is the global screen position at the moment of the click, sent along with the
// route id.
shell::NavCaption* TdesktopF::makeCaption(const QString& routeId, const QString& text,
                                          QWidget* parent) {
    auto* caption = new shell::NavCaption(routeId, text, parent);
    connect(caption, &QAbstractButton::clicked, this,
            [this, routeId] { Q_EMIT routeRequested(routeId, QCursor::pos()); });
    return caption;
}

namespace {
// Lays tiles out in rows of kTileColumns.
QGridLayout* tileGrid(const QList<QWidget*>& tiles, int columns = kTileColumns) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(11);
    grid->setVerticalSpacing(11);
    for (int i = 0; i < tiles.size(); ++i)
        grid->addWidget(tiles[i], i / columns, i % columns);
    grid->setColumnStretch(columns, 1);
    return grid;
}

QLabel* flowArrow(QWidget* parent) {
    auto* arrow = new QLabel(QStringLiteral("→"), parent);
    arrow->setFixedWidth(18);
    arrow->setAlignment(Qt::AlignCenter);
    frame::setRole(arrow, QStringLiteral("arrow"));
    return arrow;
}
} // namespace

QWidget* TdesktopF::buildPage(int page) {
    auto* w = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(28, 26, 28, 20);
    layout->setSpacing(10);
    layout->addWidget(pageHeader(page, w));
    layout->addSpacing(8);

    const auto onPage = shell::routesOnPage(page);
    // Each group keeps the order routesOnPage gave.
    QList<QPair<const shell::Route*, QString>> documents, reports, masters;
    for (const auto& entry : onPage) {
        switch (groupOf(*entry.first)) {
        case Group::Documents:
            documents << entry;
            break;
        case Group::Reports:
            reports << entry;
            break;
        case Group::Masters:
            masters << entry;
            break;
        }
    }

    if (!documents.isEmpty()) {
        layout->addWidget(groupLabel(
            page == shell::PageFunds ? QStringLiteral("资金单据") : QStringLiteral("业务单据"), w));
        // On the purchase and sales pages the documents follow the business: order, stock
        // document, money; the arrows say so.
        const bool flow = page == shell::PagePurchase || page == shell::PageSales;
        // All documents go in one unwrapped row. An arrow goes only between two neighbours that
        // both have a lock kind; any other neighbours get a 22 px gap instead. Example: lock kinds
        // A, B, none, C give an arrow, a gap, a gap.
        if (flow) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            const shell::Route* previous = nullptr;
            for (const auto& entry : documents) {
                const bool locking = !entry.first->lockKind.isEmpty();
                if (previous && locking && !previous->lockKind.isEmpty())
                    row->addWidget(flowArrow(w));
                else if (previous)
                    row->addSpacing(22);
                row->addWidget(makeCaption(entry.first->id, entry.second, w));
                previous = entry.first;
            }
            row->addStretch();
            layout->addLayout(row);
        } else {
            QList<QWidget*> tiles;
            for (const auto& entry : documents)
                tiles << makeCaption(entry.first->id, entry.second, w);
            layout->addLayout(tileGrid(tiles));
        }
        layout->addSpacing(6);
    }

    // In each area, tiles follow that area's code order, not routesOnPage order. A report whose
    // right code is in no list gets no tile here. Two reports with the same code both appear. An
    // area label is added even when none of its codes matched.
    if (page == shell::PageReports) {
        // The report centre groups its reports by business area.
        const QList<QPair<QString, QStringList>> areas{
            // The return summaries are open to whoever may enter the returns (110, 111).
            {QStringLiteral("采购报表"),
             {QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("110"),
              QStringLiteral("208")}},
            {QStringLiteral("销售报表"),
             {QStringLiteral("203"), QStringLiteral("204"), QStringLiteral("212"),
              QStringLiteral("111"), QStringLiteral("209")}},
            {QStringLiteral("往来对帐"),
             {QStringLiteral("214"), QStringLiteral("215"), QStringLiteral("216")}},
            {QStringLiteral("库存报表"),
             {QStringLiteral("205"), QStringLiteral("206"), QStringLiteral("207"),
              QStringLiteral("210"), QStringLiteral("211"), QStringLiteral("213")}},
        };
        for (const auto& area : areas) {
            QList<QWidget*> tiles;
            for (const QString& code : area.second)
                for (const auto& entry : reports)
                    if (entry.first->rightCode == code) {
                        shell::NavCaption* tile = makeCaption(entry.first->id, entry.second, w);
                        tile->setCompact(true);
                        tiles << tile;
                    }
            layout->addWidget(groupLabel(area.first, w));
            layout->addLayout(tileGrid(tiles, kCompactColumns));
            layout->addSpacing(4);
        }
    } else if (!reports.isEmpty()) {
        layout->addWidget(groupLabel(QStringLiteral("统计报表"), w));
        QList<QWidget*> tiles;
        for (const auto& entry : reports)
            tiles << makeCaption(entry.first->id, entry.second, w);
        layout->addLayout(tileGrid(tiles));
    }

    if (!masters.isEmpty()) {
        layout->addWidget(groupLabel(QStringLiteral("档案管理"), w));
        QList<QWidget*> tiles;
        for (const auto& entry : masters)
            tiles << makeCaption(entry.first->id, entry.second, w);
        layout->addLayout(tileGrid(tiles));
    }
    // The final stretch keeps the groups at the top of a tall page.
    layout->addStretch();
    return w;
}

// Only routes of the system page whose right code matches one listed below get a tile, in the
// listed order.
QWidget* TdesktopF::buildSystemPage() {
    auto* w = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(28, 26, 28, 20);
    layout->setSpacing(10);
    layout->addWidget(pageHeader(shell::PageSystem, w));
    layout->addSpacing(8);

    const auto onPage = shell::routesOnPage(shell::PageSystem);
    // Captures w and onPage by reference; it is used only while this function runs.
    auto tilesOf = [&](const QStringList& codes) {
        QList<QWidget*> tiles;
        for (const QString& code : codes)
            for (const auto& entry : onPage)
                if (entry.first->rightCode == code)
                    tiles << makeCaption(entry.first->id, entry.second, w);
        return tiles;
    };

    layout->addWidget(groupLabel(QStringLiteral("帐套管理"), w));
    layout->addLayout(
        tileGrid(tilesOf({QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("303"),
                          QStringLiteral("304"), QStringLiteral("305")})));
    layout->addSpacing(6);
    layout->addWidget(groupLabel(QStringLiteral("系统维护"), w));

    auto* note1 = new QFrame(w);
    note1->setObjectName(QStringLiteral("note1"));
    auto* note1Text =
        new QLabel(QStringLiteral("注意:在使用下面的系统维护功能时请先备份,并且确保网络中只有"
                                  "您一人在使用当前帐套,否则可能会出现错误提示!"),
                   note1);
    note1Text->setObjectName(QStringLiteral("note1Text"));
    note1Text->setWordWrap(true);
    auto* note1Layout = new QHBoxLayout(note1);
    note1Layout->setContentsMargins(12, 8, 12, 8);
    note1Layout->addWidget(note1Text);
    layout->addWidget(note1);

    // The consistency check reads what the three rebuilds below would write.
    // The audit log beside them: it reads what everybody did.
    layout->addLayout(tileGrid(tilesOf({QStringLiteral("306"), QStringLiteral("307"),
                                        QStringLiteral("308,309,310"), QStringLiteral("311")})));

    auto* rebuildRow = new QHBoxLayout;
    rebuildRow->setSpacing(11);
    auto* note2 =
        new QLabel(QStringLiteral("建议您定期的使用右边的功能,以确保数据的正确和完整性"), w);
    note2->setObjectName(QStringLiteral("note2"));
    note2->setWordWrap(true);
    // Two tile widths plus one grid spacing (104 + 104 + 11), so the note covers two tile columns.
    note2->setFixedWidth(2 * 104 + 11);
    rebuildRow->addWidget(note2);
    for (QWidget* tile :
         tilesOf({QStringLiteral("308"), QStringLiteral("309"), QStringLiteral("310")}))
        rebuildRow->addWidget(tile);
    rebuildRow->addStretch();
    layout->addLayout(rebuildRow);
    layout->addStretch();
    return w;
}

QWidget* TdesktopF::buildWelcomePage() {
    auto* w = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(10);

    auto* title =
        new QLabel(QStringLiteral("欢迎使用 Velmora商务管理软件" VELMORA_PRODUCT_VERSION), w);
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // setLoginInfo puts this same line back when no user is given.
    m_loginInfo = new QLabel(QStringLiteral("采购、销售、库存与资金，一套帐全部掌握"), w);
    m_loginInfo->setObjectName(QStringLiteral("pageSubtitle"));
    layout->addWidget(title);
    layout->addWidget(m_loginInfo);
    layout->addSpacing(8);

    layout->addWidget(groupLabel(QStringLiteral("开始"), w));
    QList<QWidget*> tiles;
    for (const auto& entry : shell::routesOnPage(shell::PageWelcome))
        tiles << makeCaption(entry.first->id, entry.second, w);
    layout->addLayout(tileGrid(tiles));
    layout->addSpacing(6);

    overview = new OverviewPanel(w);
    layout->addWidget(overview);
    layout->addSpacing(6);

    auto* panel = new QFrame(w);
    panel->setObjectName(QStringLiteral("messagePanel"));
    auto* icon = new QLabel(panel);
    icon->setPixmap(desktop::routePixmap(QStringLiteral("messageBoard"), 26));
    auto* heading = new QLabel(QStringLiteral("公告板"), panel);
    heading->setObjectName(QStringLiteral("boardHeading"));
    QFont headingFont = heading->font();
    headingFont.setPointSize(13);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    frame::setRole(heading, QStringLiteral("title"));

    boardSubject = new QLabel(panel);
    boardSubject->setObjectName(QStringLiteral("boardSubject"));
    QFont subjectFont = boardSubject->font();
    subjectFont.setPointSize(11);
    subjectFont.setBold(true);
    boardSubject->setFont(subjectFont);
    frame::setRole(boardSubject, QStringLiteral("accent"));
    // Plain text, so a subject that looks like markup is shown as typed and not as rich text.
    boardSubject->setTextFormat(Qt::PlainText);

    auto* timeCaption = new QLabel(QStringLiteral("发布时间:"), panel);
    frame::setRole(timeCaption, QStringLiteral("muted"));
    boardTime = new QLabel(panel);
    boardTime->setObjectName(QStringLiteral("boardTime"));
    frame::setRole(boardTime, QStringLiteral("body"));
    auto* publisherCaption = new QLabel(QStringLiteral("发布人"), panel);
    frame::setRole(publisherCaption, QStringLiteral("muted"));
    boardPublisher = new QLabel(panel);
    boardPublisher->setObjectName(QStringLiteral("boardPublisher"));
    boardPublisher->setTextFormat(Qt::PlainText);
    frame::setRole(boardPublisher, QStringLiteral("body"));

    boardText = new QTextBrowser(panel);
    boardText->setObjectName(QStringLiteral("boardText"));
    boardText->setReadOnly(true);
    // The board text is set with setPlainText only, and links never navigate. The placeholder
    // below shows whenever the board is empty.
    boardText->setOpenLinks(false);
    boardText->setFocusPolicy(Qt::NoFocus);
    boardText->setPlaceholderText(QStringLiteral("公告板上暂时没有消息。"));

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(icon);
    top->addWidget(heading);
    top->addSpacing(12);
    top->addWidget(boardSubject, 1);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(6);
    meta->addWidget(timeCaption);
    meta->addWidget(boardTime);
    meta->addSpacing(20);
    meta->addWidget(publisherCaption);
    meta->addWidget(boardPublisher);
    meta->addStretch();
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 12, 16, 14);
    panelLayout->setSpacing(8);
    panelLayout->addLayout(top);
    panelLayout->addLayout(meta);
    panelLayout->addWidget(boardText, 1);
    // The message panel takes all height left over on the welcome page.
    layout->addWidget(panel, 1);
    return w;
}

// Out-of-range numbers are ignored. Setting every section's check here keeps the side bar in step
// when the page is changed by code, not by a click.
void TdesktopF::setPage(int page) {
    if (page < 0 || page >= m_pages->count())
        return;
    m_pages->setCurrentIndex(page);
    for (shell::SectionCaptionButton* section : m_sections)
        section->setChecked(section->page() == page);
}

int TdesktopF::currentPage() const {
    return m_pages->currentIndex();
}

// findChildren searches the whole page, so nested captions count too. An out-of-range page gives a
// null widget and so an empty list.
QList<shell::NavCaption*> TdesktopF::captions(int page) const {
    QWidget* w = m_pages->widget(page);
    return w ? w->findChildren<shell::NavCaption*>() : QList<shell::NavCaption*>();
}

// Matches the exact caption text and returns the first match on that page, or nullptr.
shell::NavCaption* TdesktopF::caption(int page, const QString& text) const {
    for (shell::NavCaption* c : captions(page))
        if (c->text() == text)
            return c;
    return nullptr;
}

shell::SectionCaptionButton* TdesktopF::sectionCaption(int page) const {
    for (shell::SectionCaptionButton* section : m_sections)
        if (section->page() == page)
            return section;
    return nullptr;
}

void TdesktopF::showMessage(const shell::BoardMessage& message) {
    boardSubject->setText(message.subject);
    boardTime->setText(message.time.isValid() ? shell::formatMessageTime(message.time) : QString());
    boardPublisher->setText(message.publisher);
    // The text is replaced only when it changed. setPlainText would reset the scroll position and
    // selection on every poll that repeats the same message.
    if (boardText->toPlainText() != message.text)
        boardText->setPlainText(message.text);
}

// Example: user u with company c shows "操作员 u  ·  c". An empty company gives just "操作员 u".
void TdesktopF::setLoginInfo(const QString& userName, const QString& companyName) {
    if (userName.isEmpty()) {
        m_loginInfo->setText(QStringLiteral("采购、销售、库存与资金，一套帐全部掌握"));
        return;
    }
    QString line = QStringLiteral("操作员 %1").arg(userName);
    if (!companyName.isEmpty())
        line += QStringLiteral("  ·  %1").arg(companyName);
    m_loginInfo->setText(line);
}

// Searches every page, because a route can have captions on several pages, such as its own page
// and the report centre.
void TdesktopF::resetCaption(const QString& routeId) {
    for (int page = 0; page < m_pages->count(); ++page)
        for (shell::NavCaption* c : captions(page))
            if (c->routeId() == routeId)
                c->resetHover();
}

QRect TdesktopF::boardGeometry() const {
    return m_board->geometry();
}

void TdesktopF::placeBoard() {
    // Centres the board and clamps at 0. A desktop smaller than the board pins it to the top-left,
    // so the overflow is cut at the right and bottom, never the top or left.
    m_board->move(qMax(0, qRound((width() - kBoardWidth) / 2.0)),
                  qMax(0, qRound((height() - kBoardHeight) / 2.0)));
}

void TdesktopF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base class runs first, then every resize re-centres the board.
    placeBoard();
}

void TdesktopF::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A diagonal gradient from top-left to bottom-right under the board.
    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, frame::colours::desktop::backgroundTop);
    background.setColorAt(1, frame::colours::desktop::backgroundBottom);
    p.fillRect(rect(), background);
    // Two soft circles give the background some depth: a light one and one of the accent.
    p.setPen(Qt::NoPen);
    QColor light = frame::colours::desktop::cardBack;
    light.setAlpha(70);
    p.setBrush(light);
    // Both circles scale with the height: radius 0.35 of the height near the top-left and 0.45
    // near the bottom-right.
    p.drawEllipse(QPointF(width() * 0.12, height() * 0.15), height() * 0.35, height() * 0.35);
    QColor tint = frame::colours::accent;
    tint.setAlpha(18);
    p.setBrush(tint);
    p.drawEllipse(QPointF(width() * 0.92, height() * 0.9), height() * 0.45, height() * 0.45);
}
