#pragma once
// The company boxes that the company window and the enabling wizard's first page share: full
// name, address, telephone, e-mail and postal code as rows of a form, read from and written
// to the one company row.

#include <QString>

class QFormLayout;
class QLineEdit;
class QSqlDatabase;
class QWidget;
class Tdm;

namespace storeui {

struct CompanyBoxes {
    QLineEdit* fullName = nullptr; // 公司名称： GSQC (DBEdit1)
    QLineEdit* address = nullptr;  // 公司地址： ADDRESS (DBEdit2)
    QLineEdit* phone = nullptr;    // 电话号码： PHONE (DBEdit3)
    QLineEdit* email = nullptr;    // 电子邮件地址： EMAIL (DBEdit4)
    QLineEdit* postCode = nullptr; // 邮政编码： YZBM (DBEdit5)
};

// Adds the five rows to `form`; the boxes (DBEdit1 ... DBEdit5) belong to `parent`.
CompanyBoxes addCompanyRows(QFormLayout* form, QWidget* parent);

// Reads the company row into the boxes. False with a Chinese message in *error.
bool loadCompany(const QSqlDatabase& db, const CompanyBoxes& boxes, QString* error);

// Writes the boxes into the company row in one transaction and lets `dm` (when given) read
// the company again. An empty full name is refused first (a prompt titled `refusalTitle`, the
// focus back in the box); a failed write shows the error box over `owner`. True when written.
bool saveCompany(QWidget* owner, const QString& refusalTitle, const QSqlDatabase& db, Tdm* dm,
                 const CompanyBoxes& boxes);

} // namespace storeui
