/*
 * Runs the six-page enabling wizard as a dialog. A banner of step labels sits on the left. Beside
 * it are two stacks: the pages built by the companyui page classes, and each page's button row.
 * showPage always sets both stacks to the same index. goNext runs the leave check of the current
 * page, which saves the company data, writes the year or writes the twelve periods, and moves on
 * only when that check passes. goBack steps back without any check. The links open registry
 * windows through the navigator, copy master records from a chosen account-set file, or enable the
 * account set, which sets m_enabled, emits accountSetEnabled and accepts the dialog.
 */
#include "company/ui/enablingwizard.h"

#include "company/company.h"
#include "company/ui/wizardpages.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "frame/ui/waitcursor.h"
#include "shell/datamodule.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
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

// Title of the message boxes raised through shell::tell and saveCompany.
const QString kTitle = QStringLiteral("Orvanta！");

// Banner labels in page order. The array is sized by kPageCount, so a seventh name would not
// compile.
const char* const kStepNames[TFztqyxd::kPageCount] = {
    "单位信息", "启用年度", "营业期", "基础档案", "期初库存", "启用账套",
};

} // namespace

// The navigator is held in a QPointer, so if it is destroyed while the wizard is open, openLinked
// sees null and returns instead of calling through a dangling pointer.
TFztqyxd::TFztqyxd(store::LoginContext& ctx, Tdm* dm, shell::Navigator* navigator,
                   QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm), m_navigator(navigator), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("TFztqyxd"));
    setWindowTitle(QStringLiteral("账套启用向导"));
    // A navigator made here is parented to the dialog, so it is deleted together with the wizard.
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
    // Each label is stored in m_steps at its page index, which showPage relies on to mark label i
    // when page i shows. For i = 2 the text is "3  营业期".
    for (int i = 0; i < kPageCount; ++i) {
        auto* step = new QLabel(
            QStringLiteral("%1  %2").arg(i + 1).arg(QString::fromUtf8(kStepNames[i])), banner);
        step->setObjectName(QStringLiteral("Step%1").arg(i + 1));
        m_steps << step;
        bannerLayout->addWidget(step);
    }
    bannerLayout->addStretch();

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    // The buttons of each page sit in one row with 退出, below the pages.
    m_buttonRows = new QStackedWidget(this);
    m_buttonRows->setObjectName(QStringLiteral("ButtonRows"));
    // Page and button row are added in the same iteration, so index n of pages and of m_buttonRows
    // always belong to the same page.
    for (int page = 0; page < kPageCount; ++page) {
        pages->addWidget(createPage(page));
        m_buttonRows->addWidget(buildButtonRow(page));
    }

    exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("Button3"));
    // None of the wizard's buttons is auto-default, so none becomes the dialog's default button
    // and Enter typed into a box presses nothing.
    exitButton->setAutoDefault(false);
    connect(exitButton, &QPushButton::clicked, this, &TFztqyxd::leave);

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(pages, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addStretch();
    // The page's own row sits left of the shared 退出, which goNext hides once page 4 is left.
    bottom->addWidget(m_buttonRows);
    bottom->addWidget(exitButton);
    right->addLayout(bottom);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(banner);
    layout->addLayout(right, 1);

    // The year box and the date boxes start at the calendar months of the login date's year.
    const int year = company::wizardStartYear(m_ctx.state.loginDate);
    // yearEdit and dateBoxes are set only by createPage(1) and createPage(2) in the loop above, so
    // these lines must stay after it or they would dereference null.
    yearEdit->setText(QString::number(year));
    setDateBoxes(company::defaultPeriodBoxes(year));
    resize(720, 470);
    // This first showPage call is also what gives every step label its role; before it, no step is
    // marked.
    showPage(0);
}

// Returns the page widget and copies pointers to its controls into this class's members, wiring
// the links as it goes. Every page number above 4 yields the enable page.
QWidget* TFztqyxd::createPage(int page) {
    switch (page) {
    case 0:
        return new companyui::CompanyPage(
            [this](QFormLayout* form, QWidget* panel) { addCompanyRows(form, panel); }, this);
    case 1: {
        auto* yearPage = new companyui::YearPage(this);
        yearEdit = yearPage->yearEdit;
        return yearPage;
    }
    case 2: {
        auto* periodPage = new companyui::PeriodPage(this);
        // dateBoxes is taken whole: 24 boxes ordered start, end of period 1, then start, end of
        // period 2, and so on, the order tellBadDate's even/odd rule depends on.
        dateBoxes = periodPage->dateBoxes;
        return periodPage;
    }
    case 3: {
        auto* masters = new companyui::MastersPage(this);
        LinkProducts = masters->products;
        LinkSuppliers = masters->suppliers;
        LinkCustomers = masters->customers;
        LinkSalesmen = masters->salesmen;
        LinkWarehouses = masters->warehouses;
        LinkCopyMasters = masters->copyMasters;
        // The master-record links pass false, so these windows always open modeless; only the
        // opening-stock link asks for modal opening.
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
        connect(LinkCopyMasters, &QPushButton::clicked, this, &TFztqyxd::copyMasterData);
        return masters;
    }
    case 4: {
        auto* opening = new companyui::OpeningStockPage(this);
        LinkOpeningStock = opening->openingStock;
        connect(LinkOpeningStock, &QPushButton::clicked, this, [this] {
            // true: while the wizard is visible, the opening-stock window opens application-modal
            // above it (see openLinked).
            openLinked(QStringLiteral("TFqckc"), QStringLiteral("openingStock"), true);
        });
        return opening;
    }
    default: {
        auto* enablePage = new companyui::EnablePage(this);
        LinkEnable = enablePage->enable;
        connect(LinkEnable, &QPushButton::clicked, this, &TFztqyxd::enableAccountSet);
        return enablePage;
    }
    }
}

// Page 0 gets only 下一步, pages 1 to 4 get 上一步 and 下一步, page 5 gets 上一步 and its own 退出. So
// nextButtons and backButtons each end with five entries, in page order.
QWidget* TFztqyxd::buildButtonRow(int page) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("ButtonRow%1").arg(page));
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->addStretch();
    if (page > 0) {
        auto* back = new QPushButton(QStringLiteral("上一步"), row);
        back->setObjectName(QStringLiteral("BackButton%1").arg(page));
        back->setAutoDefault(false);
        connect(back, &QPushButton::clicked, this, &TFztqyxd::goBack);
        backButtons << back;
        buttons->addWidget(back);
    }
    if (page < kPageCount - 1) {
        auto* next = new QPushButton(QStringLiteral("下一步"), row);
        next->setObjectName(QStringLiteral("NextButton%1").arg(page));
        frame::setRole(next, QStringLiteral("primary"));
        next->setAutoDefault(false);
        connect(next, &QPushButton::clicked, this, &TFztqyxd::goNext);
        nextButtons << next;
        buttons->addWidget(next);
    } else {
        closeButton = new QPushButton(QStringLiteral("退出"), row);
        closeButton->setObjectName(QStringLiteral("CloseButton5"));
        closeButton->setAutoDefault(false);
        connect(closeButton, &QPushButton::clicked, this, &TFztqyxd::leave);
        buttons->addWidget(closeButton);
    }
    return row;
}

bool TFztqyxd::load(QString* error) {
    // Delegates to loadCompany of the CompanyBoxes part with the login's database.
    return loadCompany(m_ctx.db(), error);
}

int TFztqyxd::currentPage() const {
    return pages->currentIndex();
}

void TFztqyxd::showPage(int page) {
    pages->setCurrentIndex(page);
    m_buttonRows->setCurrentIndex(page);
    // The look of a step (colour and weight) comes from its role alone: a font set on the label
    // would be undone when the role change polishes it again.
    for (int i = 0; i < m_steps.size(); ++i)
        frame::setRole(m_steps[i],
                       i == page ? QStringLiteral("currentStep") : QStringLiteral("step"));
}

// Only pages 0 to 2 can refuse. Page 3 writes nothing, and page 4 only hides the shared 退出. Page 5
// has no 下一步, and the bound check below would keep a call there from going past the last page.
void TFztqyxd::goNext() {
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
        exitButton->hide();
        break;
    default:
        break;
    }
    if (ok && page < kPageCount - 1)
        showPage(page + 1);
}

void TFztqyxd::goBack() {
    // Going back checks nothing: the boxes keep what was typed, and a box that is not a date
    // is named again when the year page is left forwards.
    if (currentPage() > 0)
        showPage(currentPage() - 1);
}

void TFztqyxd::leave() {
    // reject() only closes the dialog; it does not undo what earlier pages already wrote.
    reject();
}

// A false from saveCompany keeps the wizard on page 0. After a save, the stored year is read back.
// A valid year replaces the default in yearEdit; an invalid or empty one leaves the box as it was.
bool TFztqyxd::leaveCompanyPage() {
    if (!saveCompany(this, kTitle, m_ctx.db(), m_dm))
        return false;
    try {
        // A year written by an earlier run of the wizard is offered again.
        const QString year = company::readCompany(m_ctx.db()).year;
        if (company::parseWizardYear(year) != 0)
            yearEdit->setText(year);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("公司信息保存失败：%1").arg(e.driverText()));
        return false;
    }
    return true;
}

bool TFztqyxd::leaveYearPage() {
    // A 0 from parseWizardYear is taken as refusal: nothing is written and focus goes back to the
    // year box.
    const int year = company::parseWizardYear(yearEdit->text());
    if (year == 0) {
        shell::tell(kTitle, QStringLiteral("注意：启用年度必须是四位数字，例如2004"),
                    QStringLiteral("启用年度输入错误!"));
        yearEdit->setFocus();
        return false;
    }
    // The dates are recomputed on a copy for the new year. The boxes change only after the year is
    // written, so a refused date or a database error leaves both the boxes and the stored year
    // untouched.
    QStringList boxes = dateBoxTexts();
    int bad = -1;
    if (!company::recomputePeriodBoxes(boxes, year, &bad)) {
        // The bad box can only be corrected on the period page: lead there, nothing written.
        showPage(2);
        tellBadDate(bad);
        return false;
    }
    try {
        company::writeCompanyYear(m_ctx.db(), yearEdit->text());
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

// Box index b maps to period b / 2 + 1 and is a start date when b is even; box 5, for example, is
// the end of period 3. If the box text does parse as a date, the message says the end date lies
// before the start; otherwise it names the text as not a date. An out-of-range index falls back to
// box 0.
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
    // Focus and selection are set only while the period page shows. leaveYearPage ensures this by
    // calling showPage(2) before calling here.
    if (currentPage() == 2) {
        dateBoxes.at(box)->setFocus();
        dateBoxes.at(box)->selectAll();
    }
}

void TFztqyxd::setDateBoxes(const QStringList& texts) {
    // Copies only as many texts as there are both boxes and strings; surplus texts or boxes are
    // left alone.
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
// file. The master records of that file are copied into the current database under the login's
// user name. Cancelling returns without copying.
void TFztqyxd::copyMasterData() {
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
    // The WaitCursor's scope ends before shell::show, so the normal cursor is back when the result
    // appears.
    frame::Valued<int> copied;
    {
        frame::WaitCursor wait;
        copied = company::copyMasterData(m_ctx.db(), source, m_ctx.state.userName);
    }
    if (!shell::show(this, copied.result))
        return;
}

// The WaitCursor lives inside the try, so on a DbError it is destroyed before the error box opens.
// When shell::show returns false the wizard stays open. Otherwise m_enabled is set before the
// signal, so a receiver calling enabledAccountSet() already gets true; accept() then closes the
// dialog.
void TFztqyxd::enableAccountSet() {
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
