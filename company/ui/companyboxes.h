#pragma once
// The company boxes that the company window and the enabling wizard's first page share: full
// name, address, telephone, e-mail and postal code as rows of a form, read from and written
// to the one company row. Both windows inherit the boxes, as a window inherits the class
// generated from a form: the members keep the names the windows give them.

#include <QString>

class QFormLayout;
class QLineEdit;
class QSqlDatabase;
class QWidget;
class Tdm;

namespace companyui {

class CompanyBoxes {
public:
    QLineEdit* companyNameEdit = nullptr; // DBEdit1: 公司名称： GSQC
    QLineEdit* addressEdit = nullptr;     // DBEdit2: 公司地址： ADDRESS
    QLineEdit* phoneEdit = nullptr;       // DBEdit3: 电话号码： PHONE
    QLineEdit* emailEdit = nullptr;       // DBEdit4: 电子邮件地址： EMAIL
    QLineEdit* postcodeEdit = nullptr;    // DBEdit5: 邮政编码： YZBM

protected:
    // Adds the five rows to `form`; the boxes belong to `parent`.
    void addCompanyRows(QFormLayout* form, QWidget* parent);
    // Reads the company row into the boxes. False with a Chinese message in *error.
    bool loadCompany(const QSqlDatabase& db, QString* error);
    // Writes the boxes into the company row in one transaction and lets `dm` (when given) read
    // the company again. An empty full name is refused first (a prompt titled `refusalTitle`,
    // the focus back in the box); a failed write shows the error box over `owner`. True when
    // written.
    bool saveCompany(QWidget* owner, const QString& refusalTitle, const QSqlDatabase& db, Tdm* dm);
};

} // namespace companyui
