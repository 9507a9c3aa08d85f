/*
 * A dialog that shows and edits the company row, with its own copy of the five boxes rather than
 * the shared CompanyBoxes helper. load must succeed before it is shown. Save validates the name,
 * writes the row, asks the data module to reload the company and closes with accept, while Exit
 * rejects.
 */
#include "store/ui/tfgsxxed.h"

#include "shell/jsf.h"
#include "shell/modal.h"
#include "shell/tdm.h"
#include "store/company.h"
#include "store/sql.h"
#include "store/ui/style.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFgsxxed::TFgsxxed(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm) {
    setObjectName(QStringLiteral("TFgsxxed"));
    setWindowTitle(QStringLiteral("公司信息"));
    setStyleSheet(storeui::windowStyle());

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(18, 16, 18, 16);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(9);
    // Builds the same box as addCompanyRows plus a 300-pixel minimum width, and the object names
    // DBEdit1 to DBEdit5 match that helper's.
    auto box = [&](const char* name, const char* caption) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(store::kCompanyTextWidth);
        edit->setMinimumWidth(300);
        form->addRow(QString::fromUtf8(caption), edit);
        return edit;
    };
    DBEdit1 = box("DBEdit1", "公司名称：");
    DBEdit2 = box("DBEdit2", "公司地址：");
    DBEdit3 = box("DBEdit3", "电话号码：");
    DBEdit4 = box("DBEdit4", "电子邮件地址：");
    DBEdit5 = box("DBEdit5", "邮政编码：");

    Label2 =
        new QLabel(QStringLiteral("注意:公司的名称将出现在打印的单据的报表上,请认真填写"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: #b03a2e;"));
    Label2->setWordWrap(true);

    Button2 = new QPushButton(QStringLiteral("保存"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setProperty("primary", true);
    Button3 = new QPushButton(QStringLiteral("退出"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Without autoDefault, pressing Enter in a line edit would make the QDialog press a button and
    // save by accident.
    for (QPushButton* b : {Button2, Button3})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addWidget(Label2);
    layout->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this, &TFgsxxed::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFgsxxed::Button3Click);
    // The dialog is fixed to the size the finished layout asks for, so this must come after every
    // widget is added.
    setFixedSize(sizeHint());
}

bool TFgsxxed::load(QString* error) {
    try {
        const store::CompanyInfo info = store::readCompany(m_ctx.db());
        DBEdit1->setText(info.fullName);
        DBEdit2->setText(info.address);
        DBEdit3->setText(info.phone);
        DBEdit4->setText(info.email);
        DBEdit5->setText(info.postCode);
        return true;
    } catch (const store::DbError& e) {
        // error may be null, and false is returned either way.
        if (error)
            *error = QStringLiteral("无法读取公司信息：%1").arg(e.driverText());
        return false;
    }
}

void TFgsxxed::Button2Click() {
    // A name of only whitespace is refused, but the untrimmed text is what gets stored.
    if (DBEdit1->text().trimmed().isEmpty()) {
        shell::tell(QStringLiteral("Quillmark提示！"), QString(),
                    QStringLiteral("注意：公司名称必须输入!"));
        DBEdit1->setFocus();
        return;
    }
    store::CompanyInfo info;
    info.fullName = DBEdit1->text();
    info.address = DBEdit2->text();
    info.phone = DBEdit3->text();
    info.email = DBEdit4->text();
    info.postCode = DBEdit5->text();
    try {
        store::writeCompany(m_ctx.db(), info);
        // The shared copy: company name on the status line, documents and reports.
        if (m_dm)
            m_dm->reloadCompany();
    } catch (const store::DbError& e) {
        // On a failed write the dialog stays open with the typed values, so the user can try
        // again.
        shell::ModalRunner::error(this, QStringLiteral("公司信息保存失败：%1").arg(e.driverText()));
        return;
    }
    // This line is reached only after a successful write and reload.
    accept();
}

void TFgsxxed::Button3Click() {
    // Closes without writing, and anything typed is discarded.
    reject();
}
