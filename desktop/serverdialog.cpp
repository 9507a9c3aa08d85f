#include "desktop/tserverf.h"

#include "frame/ui/modal.h"
#include "shell/jsf.h"
#include "store/serverset.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("KVZ商务提示！");

} // namespace

TserverF::TserverF(const QString& location, const QString& password, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TserverF"));
    setWindowTitle(QStringLiteral("数据库服务器上的帐套"));
    setModal(true);

    store::ServerAddress address;
    const bool known = store::parseServerLocation(location, &address);
    auto edit = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Edit1 = edit("Edit1", known ? address.host : QString());
    Edit2 = edit("Edit2", QString::number(known ? address.port : 5432));
    Edit2->setValidator(new QIntValidator(1, 65535, Edit2));
    Edit3 = edit("Edit3", known ? address.database : QString());
    Edit4 = edit("Edit4", known ? address.user : QString());
    Edit5 = edit("Edit5", password);
    Edit5->setEchoMode(QLineEdit::Password);
    Edit5->setToolTip(QStringLiteral("数据库用户的口令只在本次运行中使用，不会保存"));
    Edit6 = edit("Edit6", known ? address.schema : QString());
    Edit6->setPlaceholderText(QStringLiteral("可不填，例如 shop_2026"));
    Edit6->setToolTip(
        QStringLiteral("一个数据库中放多套帐时，每套帐一个模式名（小写字母、数字和_）；"
                       "不填则用数据库的默认模式"));

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("新建帐套"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("在这个数据库中建立新帐套"));
    Button3 = new QPushButton(QStringLiteral("取消"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton* b : {Button1, Button2, Button3}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器:"), Edit1);
    form->addRow(QStringLiteral("端  口:"), Edit2);
    form->addRow(QStringLiteral("数据库:"), Edit3);
    form->addRow(QStringLiteral("用户名:"), Edit4);
    form->addRow(QStringLiteral("口  令:"), Edit5);
    form->addRow(QStringLiteral("模  式:"), Edit6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        connect(e, &QLineEdit::returnPressed, Button1, &QPushButton::click);
    connect(Button1, &QPushButton::clicked, this, &TserverF::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TserverF::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    // A known server needs only its password.
    (known ? Edit5 : Edit1)->setFocus();
}

store::AccountSetAccess TserverF::access() const {
    const store::ServerAddress address{Edit1->text().trimmed(), Edit2->text().toInt(),
                                       Edit3->text(), Edit4->text(), Edit6->text().trimmed()};
    return {store::serverLocation(address), Edit5->text()};
}

bool TserverF::readAddress(store::ServerAddress* address) {
    struct Entry {
        QLineEdit* edit;
        const char* missing;
    };
    for (const Entry& e :
         {Entry{Edit1, "请输入数据库服务器的名称或地址!"},
          Entry{Edit2, "请输入数据库服务器的端口(1-65535)!"}, Entry{Edit3, "请输入数据库的名称!"},
          Entry{Edit4, "请输入数据库的用户名!"}}) {
        const int port = e.edit == Edit2 ? e.edit->text().toInt() : 1;
        if (e.edit->text().trimmed().isEmpty() || port < 1 || port > 65535) {
            shell::tell(kTitle, QString(), QString::fromUtf8(e.missing));
            e.edit->setFocus();
            e.edit->selectAll();
            return false;
        }
    }
    *address = {Edit1->text().trimmed(), Edit2->text().toInt(), Edit3->text(), Edit4->text(),
                Edit6->text().trimmed()};
    if (!address->isValid()) {
        shell::tell(kTitle, QString(),
                    QStringLiteral("模式名只能由小写字母、数字和_组成，且不以数字开头!"));
        Edit6->setFocus();
        Edit6->selectAll();
        return false;
    }
    return true;
}

void TserverF::Button1Click() {
    store::ServerAddress address;
    if (!readAddress(&address))
        return;
    // The account set is tried now, so that what is wrong is told here, where it can be
    // corrected, rather than by the login afterwards.
    QString message;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const store::ServerProblem problem =
        store::checkServerAccountSet({store::serverLocation(address), Edit5->text()}, &message);
    QApplication::restoreOverrideCursor();
    if (problem == store::ServerProblem::None) {
        accept();
        return;
    }
    QLineEdit* atFault = nullptr;
    switch (problem) {
    case store::ServerProblem::NotReached:
        atFault = Edit1;
        break;
    case store::ServerProblem::PasswordRefused:
        atFault = Edit5;
        break;
    case store::ServerProblem::DatabaseMissing:
        atFault = Edit3;
        break;
    case store::ServerProblem::SchemaMissing:
        atFault = Edit6;
        break;
    default:
        break;
    }
    frame::ModalRunner::error(this, message);
    if (atFault) {
        atFault->setFocus();
        atFault->selectAll();
    }
}

void TserverF::Button2Click() {
    store::ServerAddress address;
    if (!readAddress(&address))
        return;
    const store::AccountSetAccess chosen{store::serverLocation(address), Edit5->text()};
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool holdsAccountSet = false;
    bool created = store::createServerAccountSet(chosen, false, &error, &holdsAccountSet);
    QApplication::restoreOverrideCursor();
    if (!created && holdsAccountSet) {
        if (!shell::ask(kTitle, error, QStringLiteral("要用新帐套替换它吗?")))
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        created = store::createServerAccountSet(chosen, true, &error);
        QApplication::restoreOverrideCursor();
    }
    if (!created) {
        frame::ModalRunner::error(this, error);
        return;
    }
    shell::tell(kTitle, QString(),
                QStringLiteral("新帐套已建立在数据库“%1”中。").arg(address.database));
    accept();
}
