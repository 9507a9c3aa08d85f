/*
 * Builds the pieces the document windows share. The toolbar constructor makes each button through
 * toolButton and lays them out in five groups with sunken vertical lines between them, and apply()
 * then sets each button's enabled state from a ButtonStates. The date shows as year, month and day
 * labels. A module lock is taken when a window is shown and released when it closes: a database
 * error while taking it becomes an error box, while one on release is only logged. The rest are
 * the 定位 number box, printing at once with a status-bar message, and the question before an
 * unsaved edit is dropped.
 */
#include "documents/ui/documentparts.h"

#include "documents/kinds.h"
#include "shell/locks.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"

#include "frame/ui/printwindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace documents {

DocumentToolbar::DocumentToolbar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("toolPanel"));
    // Each hint here has nothing before its '|', so toolButton makes the caption the tool tip and
    // the text after the bar the status tip; the buttons given an empty QString() hint get
    // neither.
    firstButton = toolButton(QStringLiteral("LL"), QStringLiteral("首条"),
                             QStringLiteral("|  转到第一张单据"), QStyle::SP_MediaSkipBackward);
    previousButton = toolButton(QStringLiteral("l"), QStringLiteral("前条"),
                                QStringLiteral("|  转到前一张单据"), QStyle::SP_MediaSeekBackward);
    nextButton = toolButton(QStringLiteral("R"), QStringLiteral("后条"),
                            QStringLiteral("|  转到后一张单据"), QStyle::SP_MediaSeekForward);
    lastButton = toolButton(QStringLiteral("RR"), QStringLiteral("末条"),
                            QStringLiteral("|  转到第末张单据"), QStyle::SP_MediaSkipForward);
    printButton = toolButton(QStringLiteral("ToolButton16"), QStringLiteral("打印"),
                             QStringLiteral("|  打印当前单据"), QStyle::SP_DialogSaveButton);
    previewButton = toolButton(QStringLiteral("ToolButton12"), QStringLiteral("预览"), QString(),
                               QStyle::SP_FileDialogContentsView);
    newButton = toolButton(QStringLiteral("ToolButton1"), QStringLiteral("新增"),
                           QStringLiteral("|  增加一张单据"), QStyle::SP_FileIcon);
    modifyButton = toolButton(QStringLiteral("ToolButton5"), QStringLiteral("修改"),
                              QStringLiteral("|  修改当前单据"), QStyle::SP_FileDialogDetailedView);
    voidButton = toolButton(QStringLiteral("ToolButton2"), QStringLiteral("作废"),
                            QStringLiteral("|  作废该单据"), QStyle::SP_TrashIcon);
    refreshButton = toolButton(QStringLiteral("ToolButton14"), QStringLiteral("刷新"),
                               QStringLiteral("|  刷新视图"), QStyle::SP_BrowserReload);
    saveButton = toolButton(QStringLiteral("ToolButton3"), QStringLiteral("保存"),
                            QStringLiteral("|  保存单据"), QStyle::SP_DialogApplyButton);
    cancelButton = toolButton(QStringLiteral("ToolButton4"), QStringLiteral("取消"), QString(),
                              QStyle::SP_DialogCancelButton);
    addLineButton = toolButton(QStringLiteral("ToolButton8"), QStringLiteral("增行"), QString(),
                               QStyle::SP_ArrowDown);
    deleteLineButton = toolButton(QStringLiteral("ToolButton10"), QStringLiteral("删行"), QString(),
                                  QStyle::SP_DialogDiscardButton);
    importOrderButton = toolButton(QStringLiteral("ToolButton7"), QStringLiteral("预定"), QString(),
                                   QStyle::SP_DialogOpenButton);
    importOriginalButton =
        toolButton(QStringLiteral("Button4"), QStringLiteral("选原单"),
                   QStringLiteral("|  选择退货商品的原单"), QStyle::SP_DialogOpenButton);
    // Only the returns' windows show it, in the place of 预定; its caption has three
    // characters.
    importOriginalButton->setVisible(false);
    // This overrides the 34-pixel width that toolButton gave it, so it has to come after the
    // button is made.
    importOriginalButton->setFixedWidth(48);
    settleButton = toolButton(QStringLiteral("jstb"), QStringLiteral("结算"), QString(),
                              QStyle::SP_DialogYesButton);
    generateButton = toolButton(QStringLiteral("Button4"), QStringLiteral("生成"),
                                QStringLiteral("|  按仓库或商品类别列出帐面数量"),
                                QStyle::SP_FileDialogListView);
    postButton = toolButton(QStringLiteral("PostButton"), QStringLiteral("过帐"),
                            QStringLiteral("|  按盘点差异生成盘盈入库和盘亏出库"),
                            QStyle::SP_DialogYesButton);
    locateButton = toolButton(QStringLiteral("ToolButton15"), QStringLiteral("定位"), QString(),
                              QStyle::SP_FileDialogContentsView);
    closeButton = toolButton(QStringLiteral("ToolButton6"), QStringLiteral("返回"), QString(),
                             QStyle::SP_ArrowBack);

    // Only a stocktake's window shows them.
    generateButton->hide();
    postButton->hide();

    auto* tools = new QHBoxLayout(this);
    tools->setContentsMargins(2, 1, 2, 1);
    tools->setSpacing(0);
    // The groups alone decide the left-to-right order; the buttons hidden above still sit in the
    // layout but take no room until a window shows them.
    const QList<QList<QToolButton*>> groups = {
        {firstButton, previousButton, nextButton, lastButton},
        {printButton, previewButton},
        {newButton, modifyButton, voidButton, refreshButton, saveButton, cancelButton},
        {addLineButton, deleteLineButton, importOrderButton, importOriginalButton, settleButton,
         generateButton, postButton},
        {locateButton, closeButton}};
    for (int g = 0; g < groups.size(); ++g) {
        // A separator goes before each group except the first, so five groups give four lines.
        if (g > 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            tools->addWidget(line);
        }
        for (QToolButton* b : groups[g])
            tools->addWidget(b);
    }
    // The stretch keeps the buttons packed at the left when the bar is wider than they need.
    tools->addStretch();
}

QToolButton* DocumentToolbar::toolButton(const QString& name, const QString& caption,
                                         const QString& hint, int icon) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    // `icon` arrives as an int and is cast back to QStyle::StandardPixmap, so callers pass a
    // StandardPixmap value.
    button->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // With NoFocus, clicking a button does not take the keyboard focus from the widget that has
    // it.
    button->setFocusPolicy(Qt::NoFocus);
    // Eighteen buttons side by side within the window's 667 pixels.
    button->setFixedWidth(34);
    // Only the first '|' splits the hint. For "|  转到第一张单据", bar is 0, so the short part is empty
    // and the tool tip becomes the caption 首条, and the status tip is "  转到第一张单据" with its two
    // leading spaces kept. A hint without a bar sets neither.
    const int bar = hint.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        button->setToolTip(hint.left(bar).isEmpty() ? caption : hint.left(bar));
        button->setStatusTip(hint.mid(bar + 1));
    }
    return button;
}

// Each ButtonStates flag maps to one button; closeButton is not set here, so it keeps whatever
// enabled state it already has.
void DocumentToolbar::apply(const ButtonStates& b) {
    firstButton->setEnabled(b.first);
    previousButton->setEnabled(b.previous);
    nextButton->setEnabled(b.next);
    lastButton->setEnabled(b.last);
    printButton->setEnabled(b.print);
    previewButton->setEnabled(b.preview);
    newButton->setEnabled(b.newDocument);
    modifyButton->setEnabled(b.modify);
    voidButton->setEnabled(b.voidDocument);
    refreshButton->setEnabled(b.refresh);
    saveButton->setEnabled(b.save);
    cancelButton->setEnabled(b.cancel);
    addLineButton->setEnabled(b.addLine);
    deleteLineButton->setEnabled(b.deleteLine);
    importOrderButton->setEnabled(b.importOrder);
    importOriginalButton->setEnabled(b.importOriginal);
    settleButton->setEnabled(b.settle);
    generateButton->setEnabled(b.generate);
    postButton->setEnabled(b.post);
    locateButton->setEnabled(b.locate);
}

DateLabels::DateLabels(QWidget* parent) : QWidget(parent) {
    const auto label = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    yearLabel = label(QStringLiteral("YearLabel"));
    monthLabel = label(QStringLiteral("MonthLabel"));
    dayLabel = label(QStringLiteral("DayLabel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addStretch();
    // Each value label is followed by its caption label, and the stretches on both sides centre
    // the six labels in the widget.
    for (const auto& [value, caption] :
         {std::pair{yearLabel, "年"}, std::pair{monthLabel, "月"}, std::pair{dayLabel, "日"}}) {
        row->addWidget(value);
        row->addWidget(new QLabel(QString::fromUtf8(caption), this));
    }
    row->addStretch();
}

// An invalid date, such as a default-constructed QDate, clears all three labels, so no part of an
// earlier date stays shown.
void DateLabels::setDate(const QDate& date) {
    yearLabel->setText(date.isValid() ? date.toString(QStringLiteral("yyyy")) : QString());
    monthLabel->setText(date.isValid() ? date.toString(QStringLiteral("MM")) : QString());
    dayLabel->setText(date.isValid() ? date.toString(QStringLiteral("dd")) : QString());
}

// Returns true without touching the database when `lock` is already held or there is no module
// name. When take returns no lock, probe.holder names who holds it and is shown in the prompt. On
// a database error `lock` stays empty and the caller gets false.
bool takeLockOnShow(store::LoginContext& ctx, const QString& name,
                    std::unique_ptr<shell::ModuleLock>& lock, QWidget* parent) {
    if (lock || name.isEmpty())
        return true;
    shell::LockProbe probe;
    try {
        lock = shell::ModuleLock::take(ctx, name, &probe);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(parent, QStringLiteral("数据库操作失败：%1").arg(e.driverText()));
        return false;
    }
    if (lock)
        return true;
    shell::tell(shell::kQuillmarkTitle,
                QStringLiteral("注意：") + probe.holder + QStringLiteral(" 正在使用当前模块!"),
                QStringLiteral("请稍后再尝试使用!"));
    return false;
}

// Does nothing when no lock is held. reset() runs even when release() throws, so on return `lock`
// is always empty and a later takeLockOnShow takes the lock afresh.
void releaseLock(std::unique_ptr<shell::ModuleLock>& lock) {
    if (!lock)
        return;
    try {
        lock->release();
    } catch (const store::DbError& e) {
        qWarning("module lock not released: %s", e.what());
    }
    lock.reset();
}

// Anything other than Accepted returns an empty string, and an accepted blank entry also trims to
// empty, so callers see both the same way.
QString askDocumentNumber(QWidget* parent) {
    QInputDialog input(parent);
    input.setObjectName(QStringLiteral("locateInput"));
    input.setWindowTitle(QStringLiteral("请输入单据号！"));
    input.setLabelText(QStringLiteral("单据号："));
    input.setInputMode(QInputDialog::TextInput);
    input.setOkButtonText(QStringLiteral("确定"));
    input.setCancelButtonText(QStringLiteral("取消"));
    if (frame::ModalRunner::exec(&input) != QDialog::Accepted)
        return {};
    return input.textValue().trimmed();
}

// printNow reports a user's cancel through `cancelled` and otherwise returns where the output
// went. An empty target without a cancel is treated as the printer failing. The message stays for
// 8000 ms and shows the path with native separators.
void printAtOnce(const frame::BandReport& report, QWidget* parent, QStatusBar* statusBar) {
    bool cancelled = false;
    const QString target = frame::printNow(report, parent, &cancelled);
    if (cancelled)
        return;
    if (target.isEmpty()) {
        frame::ModalRunner::error(parent, QStringLiteral("打印失败：打印机无法开始打印!"));
        return;
    }
    statusBar->showMessage(QStringLiteral("  已打印到 %1").arg(QDir::toNativeSeparators(target)),
                           8000);
}

// Returns shell::ask's answer unchanged, under the business title.
bool askDropEdit() {
    return shell::ask(kBusinessTitle, QStringLiteral("注意：当前单据尚未保存!"),
                      QStringLiteral("关闭窗口将放弃本单据的修改，确定要关闭吗？"));
}

} // namespace documents
