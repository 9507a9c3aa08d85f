/*
 * Runs the six-page enabling wizard as a dialog and builds each page's content inline: a heading,
 * then a framed panel with the page's boxes or links. The same call pushes the page's button row
 * onto m_buttonRows, so PageControl1 and m_buttonRows hold matching indexes, which showPage sets
 * together. nextClick runs the current page's leave check (company save, year write or period
 * write) and advances only when it passes; backClick steps back unchecked. Link buttons open
 * registry windows through the navigator, copy master records from another account-set file, or
 * enable the account set, then set m_enabled, emit accountSetEnabled and accept.
 */
#include "company/ui/tfztqyxd.h"

#include "company/company.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "frame/ui/waitcursor.h"
#include "shell/jsf.h"
#include "shell/navigator.h"
#include "shell/routes.h"
#include "shell/tdm.h"
#include "store/location.h"
#include "store/sql.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Title used for the message boxes raised through shell::tell and saveCompany.
const QString kTitle = QStringLiteral("Orvanta！");

// Headings indexed by page; buildPage puts entry n at the top of page n.
const char* const kHeadings[TFztqyxd::kPageCount] = {
    "第一步：输入单位信息", "第二步：输入启用年度", "第三步：输入营业期",
    "第四步：输入基础档案", "第五步：输入期初库存", "第六步:启用账套",
};

// Banner labels in page order, one per page; sized by kPageCount, so an extra name would not
// compile.
const char* const kStepNames[TFztqyxd::kPageCount] = {
    "单位信息", "启用年度", "营业期", "基础档案", "期初库存", "启用账套",
};

// The heading is four points larger than the label's default font and bold, and also gets the
// heading role for the style.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Heading"));
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    label->setFont(font);
    frame::setRole(label, QStringLiteral("heading"));
    return label;
}

// Word wrap lets a long hint break within the panel width instead of widening the dialog.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    frame::setRole(label, QStringLiteral("hint"));
    return label;
}

} // namespace

TFztqyxd::TFztqyxd(store::LoginContext& ctx, Tdm* dm, shell::Navigator* navigator,
                   QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm), m_navigator(navigator), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("TFztqyxd"));
    setWindowTitle(QStringLiteral("账套启用向导"));
    // A navigator made here is parented to the dialog and goes with it. Being held in a QPointer,
    // a destroyed navigator reads as null in openLinked.
    if (!m_navigator)
        m_navigator = new shell::Navigator(ctx, dm, mainWindow, this);

    // Left: the six steps, the current one highlighted.
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("Banner"));
    banner->setFixedWidth(150);
    auto* bannerLayout = new QVBoxLayout(banner);
    bannerLayout->setContentsMargins(14, 18, 14, 18);
    bannerLayout->setSpacing(12);
    auto* bannerTitle = new QLabel(QStringLiteral("账套启用向导"), banner);
    QFont titleFont = bannerTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 2);
    titleFont.setBold(true);
    bannerTitle->setFont(titleFont);
    bannerLayout->addWidget(bannerTitle);
    bannerLayout->addSpacing(8);
    // Labels are stored in m_steps at their page index, so showPage can mark label i when page i
    // shows. For i = 0 the text reads "1  单位信息".
    for (int i = 0; i < kPageCount; ++i) {
        auto* step = new QLabel(
            QStringLiteral("%1  %2").arg(i + 1).arg(QString::fromUtf8(kStepNames[i])), banner);
        step->setObjectName(QStringLiteral("Step%1").arg(i + 1));
        m_steps << step;
        bannerLayout->addWidget(step);
    }
    bannerLayout->addStretch();

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The buttons of each page sit in one row with 退出, below the pages.
    m_buttonRows = new QStackedWidget(this);
    m_buttonRows->setObjectName(QStringLiteral("ButtonRows"));
    // buildPage also appends the page's button row to m_buttonRows, so that stack has to exist
    // before this loop runs.
    for (int page = 0; page < kPageCount; ++page)
        PageControl1->addWidget(buildPage(page));

    Button3 = new QPushButton(QStringLiteral("退出"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Not auto-default, like every button here, so Enter typed into a box presses no button of the
    // dialog.
    Button3->setAutoDefault(false);
    connect(Button3, &QPushButton::clicked, this, &TFztqyxd::Button3Click);

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addStretch();
    bottom->addWidget(m_buttonRows);
    bottom->addWidget(Button3);
    right->addLayout(bottom);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(banner);
    layout->addLayout(right, 1);

    // The year box and the date boxes start at the calendar months of the login date's year.
    const int year = company::wizardStartYear(m_ctx.state.loginDate);
    // MaskEdit1 and the date boxes are created by buildPage(1) and buildPage(2) in the loop above;
    // these lines must stay after it.
    MaskEdit1->setText(QString::number(year));
    setDateBoxes(company::defaultPeriodBoxes(year));
    resize(720, 470);
    showPage(0);
}

// Builds page `page` and, as a side effect, adds its button row to m_buttonRows. The returned
// widget holds only the heading and the panel.
QWidget* TFztqyxd::buildPage(int page) {
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("TabSheet%1").arg(page + 1));
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(heading(QString::fromUtf8(kHeadings[page]), widget));

    auto* panel = new QFrame(widget);
    panel->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(panel, 1);

    switch (page) {
    case 0: {
        auto* form = new QFormLayout(panel);
        form->setContentsMargins(18, 16, 18, 16);
        form->setVerticalSpacing(10);
        addCompanyRows(form, panel);
        form->addRow(
            note(QStringLiteral("注意:公司的名称将出现在打印的单据的报表上,请认真填写"), panel));
        break;
    }
    case 1: {
        auto* form = new QFormLayout(panel);
        form->setContentsMargins(18, 16, 18, 16);
        MaskEdit1 = new QLineEdit(panel);
        MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
        // The mask "0000;_" lets only digits in, in four positions, with _ shown for an empty one.
        // leaveYearPage still checks the value itself.
        MaskEdit1->setInputMask(QStringLiteral("0000;_"));
        MaskEdit1->setFixedWidth(90);
        form->addRow(QStringLiteral("启用年度："), MaskEdit1);
        form->addRow(note(
            QStringLiteral("输入四位数字的年度，下一步将按该年度计算十二个营业期的日期。"), panel));
        break;
    }
    case 2: {
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(18, 14, 18, 14);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(7);
        // Periods 1 to 6 fill rows 0 to 5 of the left block (columns 0 to 3), and periods 7 to 12
        // fill the right block from column 5. For n = 7 (period 8): row 1, label in column 5,
        // start box Edit15 in column 6, 至 in column 7, end box Edit16 in column 8.
        for (int n = 0; n < 12; ++n) {
            const int row = n % 6;
            const int column = (n / 6) * 5;
            grid->addWidget(new QLabel(QStringLiteral("第%1期").arg(n + 1), panel), row, column);
            for (int k = 0; k < 2; ++k) {
                auto* edit = new QLineEdit(panel);
                // Names run Edit1 to Edit24, start before end per period, and dateBoxes is filled
                // in the same order. tellBadDate's rule (even index means start) depends on that
                // order.
                edit->setObjectName(QStringLiteral("Edit%1").arg(2 * n + k + 1));
                edit->setFixedWidth(100);
                edit->setMaxLength(10);
                dateBoxes << edit;
                grid->addWidget(edit, row, column + 1 + 2 * k);
            }
            grid->addWidget(new QLabel(QStringLiteral("至"), panel), row, column + 2);
        }
        // Column 4 holds no widget and keeps at least 24 pixels as the gap between the two blocks.
        // The note below sits on row 6 across all ten columns.
        grid->setColumnMinimumWidth(4, 24);
        grid->addWidget(note(QStringLiteral("日期格式为yyyy-mm-dd，可以逐个修改。"), panel), 6, 0,
                        1, 10);
        break;
    }
    case 3: {
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(18, 14, 18, 14);
        box->setSpacing(4);
        auto* links = new QGridLayout;
        LinkProducts = makeLink(QStringLiteral("LinkProducts"), QStringLiteral("商品档案"), panel);
        LinkSuppliers =
            makeLink(QStringLiteral("LinkSuppliers"), QStringLiteral("供应商档案"), panel);
        LinkCustomers =
            makeLink(QStringLiteral("LinkCustomers"), QStringLiteral("客户档案"), panel);
        LinkSalesmen =
            makeLink(QStringLiteral("LinkSalesmen"), QStringLiteral("业务员档案"), panel);
        LinkWarehouses =
            makeLink(QStringLiteral("LinkWarehouses"), QStringLiteral("仓库档案"), panel);
        LinkCopyMasters =
            makeLink(QStringLiteral("LinkCopyMasters"), QStringLiteral("提取档案资料"), panel);
        links->addWidget(LinkProducts, 0, 0);
        links->addWidget(LinkSuppliers, 0, 1);
        links->addWidget(LinkCustomers, 0, 2);
        links->addWidget(LinkSalesmen, 1, 0);
        links->addWidget(LinkWarehouses, 1, 1);
        links->setColumnStretch(3, 1);
        box->addLayout(links);
        box->addSpacing(14);
        box->addWidget(LinkCopyMasters, 0, Qt::AlignLeft);
        box->addWidget(note(QStringLiteral("  该功能可一次性从以前的或其它的帐套中提取出基础档案，"
                                           "节省你再次输入它们所用的时间！"),
                            panel));
        box->addWidget(
            note(QStringLiteral("最常见的用法是从新年度帐套中提取上年的基础档案！"), panel));
        box->addStretch();
        // The master-record links pass false, so these windows always open modeless.
        connect(LinkProducts, &QPushButton::clicked, this, [this] {
            openLinked(QStringLiteral("TFrmspdaB"), QStringLiteral("products"), false);
        });
        connect(LinkSuppliers, &QPushButton::clicked, this, [this] {
            openLinked(QStringLiteral("TFgysdaB"), QStringLiteral("suppliers"), false);
        });
        connect(LinkCustomers, &QPushButton::clicked, this, [this] {
            openLinked(QStringLiteral("TFkhdaB"), QStringLiteral("customers"), false);
        });
        connect(LinkSalesmen, &QPushButton::clicked, this, [this] {
            openLinked(QStringLiteral("TfywydaB"), QStringLiteral("salesmen"), false);
        });
        connect(LinkWarehouses, &QPushButton::clicked, this, [this] {
            openLinked(QStringLiteral("TFckdaB"), QStringLiteral("warehouses"), false);
        });
        connect(LinkCopyMasters, &QPushButton::clicked, this, &TFztqyxd::copyMasterDataClick);
        break;
    }
    case 4: {
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(18, 14, 18, 14);
        LinkOpeningStock =
            makeLink(QStringLiteral("LinkOpeningStock"), QStringLiteral("期初结存"), panel);
        box->addWidget(LinkOpeningStock, 0, Qt::AlignLeft);
        box->addWidget(note(QStringLiteral("录入各仓库中已有商品的期初数量和金额。启用帐套时，"
                                           "未作废的期初结存单将作为第1期的期初值。"),
                            panel));
        box->addStretch();
        // true: while the wizard is visible, the opening-stock window opens application-modal
        // above it and the wizard waits for it to close.
        connect(LinkOpeningStock, &QPushButton::clicked, this, [this] {
            openLinked(QStringLiteral("TFqckc"), QStringLiteral("openingStock"), true);
        });
        break;
    }
    case 5: {
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(18, 14, 18, 14);
        LinkEnable = makeLink(QStringLiteral("LinkEnable"), QStringLiteral("启用帐套"), panel);
        box->addWidget(LinkEnable, 0, Qt::AlignLeft);
        box->addWidget(
            note(QStringLiteral("启用后即可录入业务单据；期初结存单不能再新增、修改或作废。"
                                "启用后请重新登录帐套。"),
                 panel));
        box->addStretch();
        connect(LinkEnable, &QPushButton::clicked, this, &TFztqyxd::enableClick);
        break;
    }
    // Page numbers beyond 5 get only the heading and an empty panel.
    default:
        break;
    }

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("ButtonRow%1").arg(page));
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->addStretch();
    // Page 0 has no 上一步 and page 5 has no 下一步 but its own 退出, so nextButtons and backButtons each
    // end with five entries in page order.
    if (page > 0) {
        auto* back = new QPushButton(QStringLiteral("上一步"), row);
        back->setObjectName(QStringLiteral("BackButton%1").arg(page));
        back->setAutoDefault(false);
        connect(back, &QPushButton::clicked, this, &TFztqyxd::backClick);
        backButtons << back;
        buttons->addWidget(back);
    }
    if (page < kPageCount - 1) {
        auto* next = new QPushButton(QStringLiteral("下一步"), row);
        next->setObjectName(QStringLiteral("NextButton%1").arg(page));
        frame::setRole(next, QStringLiteral("primary"));
        next->setAutoDefault(false);
        connect(next, &QPushButton::clicked, this, &TFztqyxd::nextClick);
        nextButtons << next;
        buttons->addWidget(next);
    } else {
        CloseButton5 = new QPushButton(QStringLiteral("退出"), row);
        CloseButton5->setObjectName(QStringLiteral("CloseButton5"));
        CloseButton5->setAutoDefault(false);
        connect(CloseButton5, &QPushButton::clicked, this, &TFztqyxd::Button3Click);
        buttons->addWidget(CloseButton5);
    }
    // Added here in the same order as the pages, which keeps the indexes of m_buttonRows equal to
    // those of PageControl1.
    m_buttonRows->addWidget(row);
    return widget;
}

// Makes a flat, link-styled button with a pointing-hand cursor. It is not auto-default, so it
// never becomes the dialog's default button.
QPushButton* TFztqyxd::makeLink(const QString& objectName, const QString& text, QWidget* parent) {
    auto* link = new QPushButton(text, parent);
    link->setObjectName(objectName);
    frame::setRole(link, QStringLiteral("link"));
    link->setFlat(true);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

bool TFztqyxd::load(QString* error) {
    // Delegates to loadCompany of the CompanyBoxes part with the login's database.
    return loadCompany(m_ctx.db(), error);
}

int TFztqyxd::currentPage() const {
    return PageControl1->currentIndex();
}

void TFztqyxd::showPage(int page) {
    PageControl1->setCurrentIndex(page);
    m_buttonRows->setCurrentIndex(page);
    // The look of a step (colour and weight) comes from its role alone: a font set on the label
    // would be undone when the role change polishes it again.
    for (int i = 0; i < m_steps.size(); ++i)
        frame::setRole(m_steps[i],
                       i == page ? QStringLiteral("currentStep") : QStringLiteral("step"));
}

// Only pages 0 to 2 can refuse. Page 3 writes nothing, and page 4 only hides Button3. The bound
// check would keep a call on page 5 from going past the last page.
void TFztqyxd::nextClick() {
    const int page = currentPage();
    bool ok = true;
    switch (page) {
    case 0:
        ok = leaveCompanyPage();
        break;
    case 1:
        ok = leaveYearPage();
        break;
    case 2:
        ok = leavePeriodPage();
        break;
    case 4:
        // From here on the wizard is left only through the last page's own 退出.
        Button3->hide();
        break;
    default:
        break;
    }
    if (ok && page < kPageCount - 1)
        showPage(page + 1);
}

void TFztqyxd::backClick() {
    // Going back checks nothing: the boxes keep what was typed, and a box that is not a date
    // is named again when the year page is left forwards.
    if (currentPage() > 0)
        showPage(currentPage() - 1);
}

void TFztqyxd::Button3Click() {
    // reject() only closes the dialog; it does not undo what earlier pages already wrote.
    reject();
}

// A false from saveCompany keeps the wizard on page 0. After a save the stored year is read back,
// and only a year that parseWizardYear accepts replaces the default in MaskEdit1.
bool TFztqyxd::leaveCompanyPage() {
    if (!saveCompany(this, kTitle, m_ctx.db(), m_dm))
        return false;
    try {
        // A year written by an earlier run of the wizard is offered again.
        const QString year = company::readCompany(m_ctx.db()).year;
        if (company::parseWizardYear(year) != 0)
            MaskEdit1->setText(year);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("公司信息保存失败：%1").arg(e.driverText()));
        return false;
    }
    return true;
}

bool TFztqyxd::leaveYearPage() {
    // A 0 from parseWizardYear counts as refusal: nothing is written and focus returns to
    // MaskEdit1.
    const int year = company::parseWizardYear(MaskEdit1->text());
    if (year == 0) {
        shell::tell(kTitle, QStringLiteral("注意：启用年度必须是四位数字，例如2004"),
                    QStringLiteral("启用年度输入错误!"));
        MaskEdit1->setFocus();
        return false;
    }
    // The dates are recomputed on a copy for the new year. The boxes change only after the year is
    // written, so a refused date or a database error leaves both the boxes and the stored year as
    // they were.
    QStringList boxes = dateBoxTexts();
    int bad = -1;
    if (!company::recomputePeriodBoxes(boxes, year, &bad)) {
        // The bad box can only be corrected on the period page: lead there, nothing written.
        showPage(2);
        tellBadDate(bad);
        return false;
    }
    try {
        company::writeCompanyYear(m_ctx.db(), MaskEdit1->text());
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("启用年度保存失败：%1").arg(e.driverText()));
        return false;
    }
    setDateBoxes(boxes);
    return true;
}

bool TFztqyxd::leavePeriodPage() {
    QVector<company::PeriodDates> periods;
    int bad = -1;
    // All 24 boxes are parsed before anything is written, so a refusal writes no period.
    if (!company::parsePeriodBoxes(dateBoxTexts(), &periods, &bad)) {
        tellBadDate(bad);
        return false;
    }
    try {
        company::writePeriods(m_ctx.db(), periods);
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const store::DbError*>(&e);
        frame::ModalRunner::error(
            this, QStringLiteral("营业期保存失败：%1")
                      .arg(db ? db->driverText() : QString::fromLocal8Bit(e.what())));
        return false;
    }
    return true;
}

// Box index b maps to period b / 2 + 1 and is a start date when b is even; box 0 is the start of
// period 1 and box 23 the end of period 12. A text that parses as a date gets the end-before-start
// message, any other text the not-a-date message. An index out of range falls back to box 0.
void TFztqyxd::tellBadDate(int box) {
    if (box < 0 || box >= dateBoxes.size())
        box = 0;
    const int period = box / 2 + 1;
    const bool start = box % 2 == 0;
    const QString text = dateBoxes.at(box)->text();
    QString detail;
    if (company::parsePeriodDate(text).isValid())
        detail = QStringLiteral("注意：第%1期的结束日期%2早于开始日期").arg(period).arg(text);
    else
        detail = QStringLiteral("注意：第%1期的%2“%3”不是有效的日期，请按yyyy-mm-dd输入")
                     .arg(period)
                     .arg(start ? QStringLiteral("开始日期") : QStringLiteral("结束日期"), text);
    shell::tell(kTitle, detail, QStringLiteral("日期输入错误!"));
    // Focus and selection are set only while the period page shows; leaveYearPage switches there
    // before calling.
    if (currentPage() == 2) {
        dateBoxes.at(box)->setFocus();
        dateBoxes.at(box)->selectAll();
    }
}

void TFztqyxd::setDateBoxes(const QStringList& texts) {
    // Copies only as many texts as there are both boxes and strings; anything beyond that is left
    // alone.
    for (int i = 0; i < dateBoxes.size() && i < texts.size(); ++i)
        dateBoxes[i]->setText(texts.at(i));
}

QStringList TFztqyxd::dateBoxTexts() const {
    QStringList texts;
    for (QLineEdit* box : dateBoxes)
        texts << box->text();
    return texts;
}

void TFztqyxd::openLinked(const QString& windowClass, const QString& routeId,
                          bool modalOverWizard) {
    if (!m_navigator)
        return;
    // A modeless window opened while the wizard runs modally would be blocked by it: it opens
    // modally instead, on top of the modal stack, and the wizard waits until it is closed.
    const bool modal = modalOverWizard && isVisible();
    m_navigator->openWindow(windowClass, shell::findRoute(routeId),
                            modal ? Qt::ApplicationModal : Qt::NonModal);
}

// The file dialog starts in the folder of the logged-in account set and accepts only an existing
// file. Its master records are copied into the current database under the login's user name. The
// WaitCursor block ends before the result is shown.
void TFztqyxd::copyMasterDataClick() {
    QFileDialog dialog(this, QStringLiteral("提取档案资料"), store::locationFolder(m_ctx.path()),
                       QStringLiteral("帐套文件 (*.Kvz)"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    // value(0) gives an empty string when nothing is selected, and that returns without copying.
    const QString source = dialog.selectedFiles().value(0);
    if (source.isEmpty())
        return;
    frame::Valued<int> copied;
    {
        frame::WaitCursor wait;
        copied = company::copyMasterData(m_ctx.db(), source, m_ctx.state.userName);
    }
    if (!shell::show(this, copied.result))
        return;
}

// The WaitCursor is inside the try, so a DbError restores the cursor before the error box opens.
// When shell::show returns false the wizard stays open. Otherwise m_enabled is set before the
// signal, so a receiver calling enabledAccountSet() already sees true, and accept() closes the
// dialog.
void TFztqyxd::enableClick() {
    frame::Valued<int> enabled;
    try {
        frame::WaitCursor wait;
        enabled = company::enableAccountSet(m_ctx.db());
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(
            this, QStringLiteral("启用帐套失败，帐套未作改动：%1").arg(e.driverText()));
        return;
    }
    if (!shell::show(this, enabled.result))
        return;
    m_enabled = true;
    Q_EMIT accountSetEnabled();
    accept();
}
