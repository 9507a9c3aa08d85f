/*
 * The constructor builds the dialog, and load() must run before it is shown. load() reads the
 * rollover year, writes the explanation, proposes the target path and enables 结转 only in period
 * 12. chooseTarget only edits the path field. rollOver validates that path, asks before replacing
 * an existing file, runs period::rollOverYear, records the written path and accepts the dialog on
 * success. The field shows native separators and is converted back to '/' form before any file
 * use.
 */
#include "period/ui/rolloverwindow.h"

#include "frame/ui/modal.h"
#include "frame/ui/waitcursor.h"
#include "period/rollover.h"
#include "period/ui/dialogparts.h"
#include "shell/promptwindow.h"
#include "store/sql.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 560;

} // namespace

TFnzjz_sys::TFnzjz_sys(store::LoginContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFnzjz_sys"));
    setWindowTitle(QStringLiteral("年终结转"));
    auto* layout = new QVBoxLayout(this);
    explanation = new QLabel(this);
    explanation->setObjectName(QStringLiteral("Label1"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    setMinimumWidth(kWidth);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("新帐套:"), this));
    targetEdit = new QLineEdit(this);
    targetEdit->setObjectName(QStringLiteral("Edit1"));
    fileRow->addWidget(targetEdit, 1);
    chooseButton = new QPushButton(QStringLiteral("选择"), this);
    chooseButton->setObjectName(QStringLiteral("Button3"));
    fileRow->addWidget(chooseButton);
    layout->addLayout(fileRow);
    layout->addLayout(
        periodui::footButtons(this, QStringLiteral("结转"), &rolloverButton, &exitButton));
    connect(rolloverButton, &QPushButton::clicked, this, &TFnzjz_sys::rollOver);
    connect(exitButton, &QPushButton::clicked, this, &TFnzjz_sys::leave);
    connect(chooseButton, &QPushButton::clicked, this, &TFnzjz_sys::chooseTarget);
}

bool TFnzjz_sys::load(QString* error) {
    int year = 0;
    try {
        // On a database error, load() reports the driver's text and returns false before any
        // widget is filled.
        year = period::rolloverYear(m_ctx.db());
    } catch (const store::DbError& e) {
        if (error)
            *error = QStringLiteral("无法读取营业期：%1").arg(e.driverText());
        return false;
    }
    explanation->setText(
        QStringLiteral("以第 12 期的期末结存为期初库存，连同公司信息、基础档案、用户权限和"
                       "往来单位的未结预收预付款，为 %1 年建立新帐套。当前帐套不作任何改动。")
            .arg(year));
    // The height is set after the text, because the word-wrapped label does not ask its dialog for
    // the height it needs.
    explanation->setMinimumHeight(explanation->heightForWidth(kWidth - 24));
    // The year is read first because the proposed path depends on it.
    targetEdit->setText(QDir::toNativeSeparators(period::proposedRolloverPath(m_ctx.path(), year)));
    // Outside period 12, 结转 stays disabled and the user is told why, but load() still returns
    // true, so the window opens.
    const bool open = m_ctx.state.period == 12;
    rolloverButton->setEnabled(open);
    if (!open)
        shell::tell(QStringLiteral("提示！"), QStringLiteral("注意：年终结转要在第 12 期进行!"),
                    QStringLiteral("当前营业期不是第 12 期!"));
    return true;
}

void TFnzjz_sys::chooseTarget() {
    QFileDialog sd(this, QStringLiteral("新帐套"), QString(),
                   QStringLiteral("KVZ帐套文件 (*.Kvz)"));
    sd.setObjectName(QStringLiteral("SaveDialog1"));
    sd.setOption(QFileDialog::DontUseNativeDialog);
    // Replacing a file is confirmed when 结转 writes it.
    sd.setOption(QFileDialog::DontConfirmOverwrite);
    sd.setAcceptMode(QFileDialog::AcceptSave);
    sd.setDefaultSuffix(QStringLiteral("Kvz"));
    // The dialog starts at the file already in the field.
    sd.selectFile(QDir::fromNativeSeparators(targetEdit->text()));
    // Cancelling, or accepting with no file, leaves the field as it was.
    if (frame::ModalRunner::exec(&sd) != QDialog::Accepted || sd.selectedFiles().isEmpty())
        return;
    targetEdit->setText(QDir::toNativeSeparators(sd.selectedFiles().constFirst()));
}

void TFnzjz_sys::rollOver() {
    // The text is trimmed, so a field of spaces counts as empty.
    const QString path = QDir::fromNativeSeparators(targetEdit->text().trimmed());
    if (path.isEmpty()) {
        shell::tell(QStringLiteral("提示！"), QStringLiteral("注意：缺少新帐套的文件名!"),
                    QStringLiteral("请选择新帐套文件!"));
        return;
    }
    const bool exists = QFileInfo::exists(path);
    // The question quotes the field as shown. Declining leaves everything unchanged, and `exists`
    // tells rollOverYear that it is replacing a file.
    if (exists && !shell::ask(QStringLiteral("警告！"),
                              QStringLiteral("注意：文件“%1”已经存在!").arg(targetEdit->text()),
                              QStringLiteral("要用新帐套替换它吗？")))
        return;
    frame::Valued<period::RolloverDone> done;
    {
        const frame::WaitCursor wait;
        done = period::rollOverYear(m_ctx, path, exists);
    }
    // When shell::show returns false, the dialog stays open and no path is recorded.
    if (!shell::show(this, done.result))
        return;
    // Records the path that rollOverYear reports, which may differ from the text typed in the
    // field.
    m_written = done.value.path;
    shell::tell(QStringLiteral("提示！"),
                QStringLiteral("新帐套：%1").arg(QDir::toNativeSeparators(done.value.path)),
                QStringLiteral("年终结转完成，请用新帐套登录 %1 年!").arg(done.value.year));
    accept();
}

void TFnzjz_sys::leave() {
    reject();
}
