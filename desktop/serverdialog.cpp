/*
 * A modal dialog where the user names an account set on a database server: host, port, database,
 * user, password and an optional schema. The constructor fills the fields from the given location
 * when it parses, and otherwise leaves them empty with port 5432. OK and 新建帐套 both pass
 * readAddress first, which checks the fields in a fixed order and stops at the first fault. OK
 * then checks the account set and accepts only if no problem is found. 新建帐套 creates one, asks
 * before replacing an existing one, and accepts on success. access builds the location and
 * password from the fields as they stand, without checks.
 */
#include "desktop/serverdialog.h"

#include "frame/ui/modal.h"
#include "shell/promptwindow.h"
#include "store/serverset.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Title of every box raised through shell::tell and shell::ask here.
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
    hostEdit = edit("Edit1", known ? address.host : QString());
    // The validator restricts typing to numbers but can leave an empty or intermediate value such
    // as 0, so readAddress checks the range again.
    portEdit = edit("Edit2", QString::number(known ? address.port : 5432));
    portEdit->setValidator(new QIntValidator(1, 65535, portEdit));
    databaseEdit = edit("Edit3", known ? address.database : QString());
    userEdit = edit("Edit4", known ? address.user : QString());
    // The password comes only from the caller, never from the parsed location.
    passwordEdit = edit("Edit5", password);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setToolTip(QStringLiteral("数据库用户的口令只在本次运行中使用，不会保存"));
    schemaEdit = edit("Edit6", known ? address.schema : QString());
    schemaEdit->setPlaceholderText(QStringLiteral("可不填，例如 shop_2026"));
    schemaEdit->setToolTip(
        QStringLiteral("一个数据库中放多套帐时，每套帐一个模式名（小写字母、数字和_）；"
                       "不填则用数据库的默认模式"));

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    newAccountSetButton = new QPushButton(QStringLiteral("新建帐套"), this);
    newAccountSetButton->setObjectName(QStringLiteral("Button2"));
    newAccountSetButton->setToolTip(QStringLiteral("在这个数据库中建立新帐套"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Button3"));
    // With no default button, Enter in a field reaches okButton only through the returnPressed
    // connections below.
    for (QPushButton* b : {okButton, newAccountSetButton, cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器:"), hostEdit);
    form->addRow(QStringLiteral("端  口:"), portEdit);
    form->addRow(QStringLiteral("数据库:"), databaseEdit);
    form->addRow(QStringLiteral("用户名:"), userEdit);
    form->addRow(QStringLiteral("口  令:"), passwordEdit);
    form->addRow(QStringLiteral("模  式:"), schemaEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newAccountSetButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    for (QLineEdit* e : {hostEdit, portEdit, databaseEdit, userEdit, passwordEdit, schemaEdit})
        connect(e, &QLineEdit::returnPressed, okButton, &QPushButton::click);
    connect(okButton, &QPushButton::clicked, this, &TserverF::tryAccountSet);
    connect(newAccountSetButton, &QPushButton::clicked, this, &TserverF::createAccountSet);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    adjustSize();
    // The width is at least 340, the height is what the layout asks, and then the size is fixed.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
    // A known server needs only its password.
    (known ? passwordEdit : hostEdit)->setFocus();
}

// Host and schema are trimmed, database and user are not. A port text that does not parse becomes
// 0.
store::AccountSetAccess TserverF::access() const {
    const store::ServerAddress address{hostEdit->text().trimmed(), portEdit->text().toInt(),
                                       databaseEdit->text(), userEdit->text(),
                                       schemaEdit->text().trimmed()};
    return {store::serverLocation(address), passwordEdit->text()};
}

bool TserverF::readAddress(store::ServerAddress* address) {
    struct Entry {
        QLineEdit* edit;
        const char* missing;
    };
    // Checked in this order, so only the first faulty field is reported and focused.
    for (const Entry& e :
         {Entry{hostEdit, "请输入数据库服务器的名称或地址!"},
          Entry{portEdit, "请输入数据库服务器的端口(1-65535)!"},
          Entry{databaseEdit, "请输入数据库的名称!"}, Entry{userEdit, "请输入数据库的用户名!"}}) {
        // Only the port entry tests the range; for the others port is 1 and only emptiness counts.
        // E.g. a port of "0" parses to 0 and gets the port message.
        const int port = e.edit == portEdit ? e.edit->text().toInt() : 1;
        if (e.edit->text().trimmed().isEmpty() || port < 1 || port > 65535) {
            shell::tell(kTitle, QString(), QString::fromUtf8(e.missing));
            e.edit->setFocus();
            e.edit->selectAll();
            return false;
        }
    }
    *address = {hostEdit->text().trimmed(), portEdit->text().toInt(), databaseEdit->text(),
                userEdit->text(), schemaEdit->text().trimmed()};
    // Any address that isValid rejects is reported as a schema fault, with focus on the schema
    // field.
    if (!address->isValid()) {
        shell::tell(kTitle, QString(),
                    QStringLiteral("模式名只能由小写字母、数字和_组成，且不以数字开头!"));
        schemaEdit->setFocus();
        schemaEdit->selectAll();
        return false;
    }
    return true;
}

void TserverF::tryAccountSet() {
    store::ServerAddress address;
    if (!readAddress(&address))
        return;
    // The account set is tried now, so that what is wrong is told here, where it can be
    // corrected, rather than by the login afterwards.
    QString message;
    // The check runs on this thread under a wait cursor, which is restored before any message
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const store::ServerProblem problem = store::checkServerAccountSet(
        {store::serverLocation(address), passwordEdit->text()}, &message);
    QApplication::restoreOverrideCursor();
    if (problem == store::ServerProblem::None) {
        accept();
        return;
    }
    QLineEdit* atFault = nullptr;
    // Each known problem sends focus to the field to correct. Any other problem only shows the
    // message.
    switch (problem) {
    case store::ServerProblem::NotReached:
        atFault = hostEdit;
        break;
    case store::ServerProblem::PasswordRefused:
        atFault = passwordEdit;
        break;
    case store::ServerProblem::DatabaseMissing:
        atFault = databaseEdit;
        break;
    case store::ServerProblem::SchemaMissing:
        atFault = schemaEdit;
        break;
    default:
        break;
    }
    // The dialog stays open, so the user can correct the field and press OK again.
    frame::ModalRunner::error(this, message);
    if (atFault) {
        atFault->setFocus();
        atFault->selectAll();
    }
}

void TserverF::createAccountSet() {
    store::ServerAddress address;
    if (!readAddress(&address))
        return;
    const store::AccountSetAccess chosen{store::serverLocation(address), passwordEdit->text()};
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool holdsAccountSet = false;
    // The first attempt never replaces (false). holdsAccountSet reports whether it failed because
    // the database already holds an account set.
    bool created = store::createServerAccountSet(chosen, false, &error, &holdsAccountSet);
    QApplication::restoreOverrideCursor();
    // Only that case asks, with the error text as the question's body; declining returns with the
    // dialog still open.
    if (!created && holdsAccountSet) {
        if (!shell::ask(kTitle, error, QStringLiteral("要用新帐套替换它吗?")))
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // This time true is passed to replace, and holdsAccountSet is no longer needed.
        created = store::createServerAccountSet(chosen, true, &error);
        QApplication::restoreOverrideCursor();
    }
    // A failure of either attempt is shown, and the dialog stays open.
    if (!created) {
        frame::ModalRunner::error(this, error);
        return;
    }
    shell::tell(kTitle, QString(),
                QStringLiteral("新帐套已建立在数据库“%1”中。").arg(address.database));
    accept();
}
