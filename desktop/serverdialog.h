#pragma once
// The server account-set dialog of the login window: where the account set lives on a
// PostgreSQL server (host, port, database, database user) and the database user's password,
// which is kept only in memory. 确定 tries the account set there and takes the entries only
// when it can be opened, else says in Chinese what is wrong (server not reached, password
// refused, database or schema missing, no account set, no right to create one) and stays
// open; 新建帐套 creates a new account set in that database first (asking before it
// replaces one that is there).

#include "store/location.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TserverF : public QDialog {
    Q_OBJECT
public:
    // Filled from `location` when it is a server location; the password box gets `password`.
    TserverF(const QString& location, const QString& password, QWidget* parent = nullptr);

    // What the user entered; valid after the dialog was accepted.
    store::AccountSetAccess access() const;

    QLineEdit* hostEdit = nullptr;     // Edit1: 服务器: host name or address
    QLineEdit* portEdit = nullptr;     // Edit2: 端口:
    QLineEdit* databaseEdit = nullptr; // Edit3: 数据库:
    QLineEdit* userEdit = nullptr;     // Edit4: 用户名: the database user
    QLineEdit* passwordEdit = nullptr; // Edit5: 口  令: the database user's password (shown as *)
    QLineEdit* schemaEdit =
        nullptr; // Edit6: 模  式: the schema of the account set (empty: default)
    QPushButton* okButton = nullptr;            // Button1: 确定
    QPushButton* newAccountSetButton = nullptr; // Button2: 新建帐套
    QPushButton* cancelButton = nullptr;        // Button3: 取消

public Q_SLOTS:
    void tryAccountSet();    // 确定
    void createAccountSet(); // 新建帐套

private:
    // The entries as an address; false (and the box at fault focused, with a message) when
    // one is missing or the port is no port.
    bool readAddress(store::ServerAddress* address);
};
