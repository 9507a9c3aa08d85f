/*
 * Builds the condition builder window and connects it to a report window's query. The grid shows
 * the ConditionModel rows: a drop-down delegate serves the three choice columns, and a
 * text-plus-button delegate serves the value column. confirm commits the open editor, fills in
 * partner names and builds the statement. It then runs the caller's Check and accepts only when
 * both pass, storing the result in m_built. pickValue picks a master picker, the date picker or
 * nothing from the row's SQL column name. List-style builders install an application-wide event
 * filter while shown, so Enter confirms.
 */
#include "reports/ui/conditiondialog.h"

#include "frame/ui/modal.h"
#include "frame/ui/reportwindow.h"
#include "master/pickers.h"
#include "shell/datepicker.h"
#include "shell/promptwindow.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// 选项, 比较 and 逻辑: a drop-down list of the captions the model offers, 10 rows high; the
// blank first item empties the cell.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("choiceEditor"));
        combo->setMaxVisibleItems(10);
        // The blank item always sits at index 0, so setEditorData falls back to it and choosing it
        // writes an empty string into the cell.
        combo->addItem(QString());
        combo->addItems(index.data(ConditionModel::ChoicesRole).toStringList());
        // A choice is written as soon as it is made.
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                [this, combo] { Q_EMIT const_cast<ChoiceDelegate*>(this)->commitData(combo); });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // findText gives -1 when the cell's text is not among the items, and std::max turns that
        // into 0. A cell holding a caption the list lacks therefore opens on the blank item, not
        // on an unselected combo.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data().toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // The model receives the caption text, not the combo index, so the stored value does not
        // depend on the blank item shifting the indexes by one.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

// 值: the typed value, with the picker button at its right.
class ValueEditor : public QWidget {
public:
    // The line edit takes the whole stretch and the button keeps its own size. The focus proxy
    // sends focus given to the cell editor on to the text.
    explicit ValueEditor(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("valueEditor"));
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("valueEdit"));
        edit->setFrame(false);
        button = new QToolButton(this);
        button->setObjectName(QStringLiteral("valueButton"));
        button->setText(QStringLiteral("…"));
        // Clicking the button leaves the keyboard focus in the text, so the cell editor stays the
        // open one while the picker runs.
        button->setFocusPolicy(Qt::NoFocus);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        setFocusProxy(edit);
        // Fills the background so the cell's painted text does not show through beneath the
        // editor.
        setAutoFillBackground(true);
    }
    QLineEdit* edit;
    QToolButton* button;
};

// Holds the dialog so each cell's button can call pickValue on it.
class ValueDelegate : public QStyledItemDelegate {
public:
    ValueDelegate(ConditionDialog* dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new ValueEditor(parent);
        // The row is fixed when the editor is created; an editor serves only the cell it was
        // opened for.
        const int row = index.row();
        ConditionDialog* dialog = m_dialog;
        connect(editor->button, &QToolButton::clicked, dialog,
                [dialog, row] { dialog->pickValue(row); });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* value = static_cast<ValueEditor*>(editor);
        // Leaves the text alone when it already matches. When the model refreshes an open editor,
        // the cursor and selection of the text being typed are therefore not reset.
        if (value->edit->text() != index.data().toString())
            value->edit->setText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // The text goes to the model as typed, untrimmed; trimming is left to the model and
        // pickValue.
        model->setData(index, static_cast<ValueEditor*>(editor)->edit->text());
    }

private:
    ConditionDialog* m_dialog;
};

// Return is the main keyboard's key and Enter the keypad's; both count.
bool isEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Commits only the editor of the current cell. With no editor open there, indexWidget gives null
// and nothing is written.
void ConditionGrid::commitEditor() {
    if (QWidget* editor = indexWidget(currentIndex()))
        commitData(editor);
}

ConditionDialog::ConditionDialog(BuilderStyle style, store::LoginContext& ctx, BuilderParts parts,
                                 Check check, QWidget* parent)
    : QDialog(parent), m_style(style), m_ctx(ctx), m_parts(std::move(parts)),
      m_check(std::move(check)), m_model(new ConditionModel(this)) {
    setModal(true);

    conditionGrid = new ConditionGrid(this);
    conditionGrid->setObjectName(QStringLiteral("DBGrid1"));
    conditionGrid->setModel(m_model);
    // Every edit trigger, including a change of the current cell, opens the editor. Moving through
    // the grid therefore always lands in an editor.
    conditionGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    conditionGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    conditionGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    conditionGrid->verticalHeader()->setVisible(false);
    // Rows are 12 pixels taller than the text so the combo and the value editor with its button
    // fit inside a row.
    conditionGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 12);
    conditionGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    conditionGrid->horizontalHeader()->setStretchLastSection(true);
    // One delegate instance is enough for the three columns, because each editor reads its
    // captions from the index it edits.
    auto* choices = new ChoiceDelegate(this);
    conditionGrid->setItemDelegateForColumn(ConditionModel::Field, choices);
    conditionGrid->setItemDelegateForColumn(ConditionModel::Comparison, choices);
    conditionGrid->setItemDelegateForColumn(ConditionModel::Logic, choices);
    conditionGrid->setItemDelegateForColumn(ConditionModel::Value, new ValueDelegate(this));
    // One width per column in model column order. The loop reads widths[c] up to ColumnCount, so
    // ColumnCount must not exceed these five entries.
    const int widths[] = {120, 90, 170, 150, 70};
    for (int c = 0; c < ConditionModel::ColumnCount; ++c)
        conditionGrid->setColumnWidth(c, widths[c]);

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    // Enter is the builder's own business (see eventFilter), never a default button's.
    for (QPushButton* b : {okButton, cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(okButton, &QPushButton::clicked, this, &ConditionDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    hintBar = new QStatusBar(this);
    hintBar->setObjectName(QStringLiteral("StatusBar1"));
    hintBar->setSizeGripEnabled(false);
    // The hint matches how the style confirms: List by Enter through eventFilter, Report only by
    // the 确定 button.
    hintBar->showMessage(style == BuilderStyle::List
                             ? QStringLiteral("选择选项和比较，填写值；按回车键执行查询")
                             : QStringLiteral("选择选项和比较，填写值；单击“确定”执行查询"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    // No bottom margin, so the status bar lies on the window's bottom edge.
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addWidget(conditionGrid, 1);
    layout->addLayout(buttons);
    layout->addWidget(hintBar);
    resize(660, 360);
}

void ConditionDialog::load() {
    // Throws store::DbError before any row is shown; queryThroughBuilder catches it and does not
    // show the builder.
    m_model->load(m_ctx.db(), m_parts.family, m_parts.columns);
    // An empty family leaves the grid with no current cell.
    if (m_model->rowCount() > 0)
        conditionGrid->setCurrentIndex(m_model->index(0, ConditionModel::Field));
}

// Rows outside the model are ignored and a negative column falls back to column 0. A prompt
// without a column therefore lands on the row's first cell.
void ConditionDialog::focusCell(int row, int column) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    conditionGrid->setFocus(Qt::OtherFocusReason);
    conditionGrid->setCurrentIndex(m_model->index(row, std::max(0, column)));
}

void ConditionDialog::confirm() {
    // The open editor is committed first, so text still being typed into a cell is part of the
    // built statement.
    conditionGrid->commitEditor();
    try {
        m_model->namePartners(m_ctx.db());
    } catch (const store::DbError&) {
        // Without the names the condition shows the codes as typed; the query is the same.
    }
    const frame::Valued<BuiltQuery> built = m_model->build(m_style, m_parts);
    // A refused row is shown through shell::show and its row and column become current; the
    // builder stays open.
    if (!built.ok()) {
        shell::show(this, built.result);
        focusCell(built.result.prompt.row, built.result.prompt.column);
        return;
    }
    // An empty Check counts as acceptance, so the statement is only tested when the caller
    // supplied one.
    const QString error = m_check ? m_check(built.value.statement) : QString();
    if (!error.isEmpty()) {
        frame::ModalRunner::error(this, QStringLiteral("查询条件有误：%1").arg(error));
        return;
    }
    // m_built changes only here, so a failed 确定 leaves built() as it was.
    m_built = built.value;
    accept();
}

void ConditionDialog::pickValue(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Committing first lets the date branch below read a date the user has just typed.
    conditionGrid->commitEditor();
    const QString column = m_model->conditionRow(row).sqlName;
    master::MasterPicker* picker = nullptr;
    if (column == QLatin1String("gysid"))
        picker = master::Tgyslf::instance();
    else if (column == QLatin1String("ckid") || column == QLatin1String("cckid") ||
             column == QLatin1String("rckid"))
        picker = master::Tfrmckl::instance();
    else if (column == QLatin1String("khid"))
        picker = master::Tfkhlf::instance();
    else if (column == QLatin1String("ywyid"))
        picker = master::Tywylf::instance();
    if (picker) {
        // A cancelled picker returns false and leaves the row unchanged.
        if (picker->pick(m_ctx.db()))
            m_model->setPicked(row, picker->ChosenCode(), picker->ChosenName());
    } else if (column == QLatin1String("rq")) {
        // The typed value is trimmed and read as yyyy-MM-dd. Anything unreadable, including an
        // empty cell, opens the date picker on the login date.
        QDate date = QDate::fromString(m_model->conditionRow(row).value.trimmed(),
                                       QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            date = m_ctx.state.loginDate;
        if (TdateF::pick(date, this))
            m_model->setDate(row, date);
    }
    // Focus returns to the value cell in every case, also for columns with no picker.
    focusCell(row, ConditionModel::Value);
}

void ConditionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the List style filters, and the filter sits on the whole application, so it sees the
    // key events of every widget.
    if (m_style == BuilderStyle::List)
        qApp->installEventFilter(this);
}

void ConditionDialog::hideEvent(QHideEvent* event) {
    // Removed on every hide, so a closed builder no longer receives the application's events.
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool ConditionDialog::eventFilter(QObject* watched, QEvent* event) {
    // The lists' builder: Enter confirms, wherever the focus is in the window (the open cell
    // editor's text is taken first). Pop-ups such as an open drop-down list are windows of
    // their own and keep their Enter.
    if (m_style == BuilderStyle::List && isEnter(event) && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only Enter aimed at this dialog or a widget inside it confirms; Enter in any other
        // window passes through.
        if (widget && (widget == this || isAncestorOf(widget))) {
            confirm();
            // Returning true consumes the Enter, so neither the focused editor nor a button acts
            // on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

Tselect_cgrkF::Tselect_cgrkF(store::LoginContext& ctx, BuilderParts parts, Check check,
                             QWidget* parent)
    : ConditionDialog(BuilderStyle::List, ctx, std::move(parts), std::move(check), parent) {
    setObjectName(QStringLiteral("Tselect_cgrkF"));
    setWindowTitle(QStringLiteral("智能查询"));
}

TFcghzb_rp_sel::TFcghzb_rp_sel(store::LoginContext& ctx, BuilderParts parts, Check check,
                               QWidget* parent)
    : ConditionDialog(BuilderStyle::Report, ctx, std::move(parts), std::move(check), parent) {
    setObjectName(QStringLiteral("TFcghzb_rp_sel"));
    setWindowTitle(QStringLiteral("查询条件"));
}

// Picks the builder class from the descriptor, loads its rows and starts it from the remembered
// rows or the login date. On 确定 it stores the rows and runs the statement. The builder is parented
// to the window but owned by the unique_ptr, so it is destroyed when this function returns.
bool queryThroughBuilder(frame::ReportWindow& window) {
    const frame::ReportDescriptor& d = window.descriptor();
    frame::ReportModel* model = window.resultModel;
    // The check tests the statement against the window's own result model before the builder
    // accepts it.
    ConditionDialog::Check check = [model](const frame::ReportStatement& statement) {
        return model->check(statement);
    };
    std::unique_ptr<ConditionDialog> builder;
    if (d.builder == frame::BuilderKind::Report)
        builder =
            std::make_unique<TFcghzb_rp_sel>(window.ctx(), BuilderParts::of(d), check, &window);
    else
        builder =
            std::make_unique<Tselect_cgrkF>(window.ctx(), BuilderParts::of(d), check, &window);
    try {
        builder->load();
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(&window,
                                  QStringLiteral("无法读取查询条件：%1").arg(e.driverText()));
        return false;
    }
    auto* remembered =
        window.findChild<RememberedConditions*>(QString(), Qt::FindDirectChildrenOnly);
    // Remembered rows take precedence over the date prefill. loginDateRow is 1-based and 0 means
    // no prefill: a loginDateRow of 2 prefills model row 1.
    if (remembered)
        builder->model()->restoreRows(remembered->rows);
    else if (d.loginDateRow > 0)
        builder->model()->prefillDate(d.loginDateRow - 1, window.ctx().state.loginDate);
    if (frame::ModalRunner::exec(builder.get()) != QDialog::Accepted)
        return false;
    // The first confirmed query creates the object as a child of the window; later queries
    // overwrite its rows.
    if (!remembered)
        remembered = new RememberedConditions(&window);
    remembered->rows = builder->model()->conditionRows();
    window.runStatement(builder->built().statement, builder->built().condition);
    return true;
}

} // namespace reports
