/*
 * Builds the five company line edits into a caller's form and moves the company row between them
 * and the database, so several windows can share one editing block. addCompanyRows must run before
 * loadCompany or saveCompany, because both dereference the boxes it fills.
 */
#include "store/ui/companyboxes.h"

#include "shell/jsf.h"
#include "shell/modal.h"
#include "shell/tdm.h"
#include "store/company.h"
#include "store/sql.h"

#include <QFormLayout>
#include <QLineEdit>

namespace storeui {

CompanyBoxes addCompanyRows(QFormLayout* form, QWidget* parent) {
    // The lambda captures form and parent by reference and is only used inside this function.
    // Every box gets the kCompanyTextWidth length limit.
    auto box = [&](const char* name, const char* caption) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(store::kCompanyTextWidth);
        form->addRow(QString::fromUtf8(caption), edit);
        return edit;
    };
    CompanyBoxes boxes;
    boxes.fullName = box("DBEdit1", "公司名称：");
    boxes.address = box("DBEdit2", "公司地址：");
    boxes.phone = box("DBEdit3", "电话号码：");
    boxes.email = box("DBEdit4", "电子邮件地址：");
    boxes.postCode = box("DBEdit5", "邮政编码：");
    return boxes;
}

bool loadCompany(const QSqlDatabase& db, const CompanyBoxes& boxes, QString* error) {
    try {
        const store::CompanyInfo info = store::readCompany(db);
        boxes.fullName->setText(info.fullName);
        boxes.address->setText(info.address);
        boxes.phone->setText(info.phone);
        boxes.email->setText(info.email);
        boxes.postCode->setText(info.postCode);
        return true;
    } catch (const store::DbError& e) {
        // error may be null; the message is then dropped, but false is still returned.
        if (error)
            *error = QStringLiteral("无法读取公司信息：%1").arg(e.driverText());
        return false;
    }
}

bool saveCompany(QWidget* owner, const QString& refusalTitle, const QSqlDatabase& db, Tdm* dm,
                 const CompanyBoxes& boxes) {
    // Only the full name is checked, and on trimmed text, yet the untrimmed text is what gets
    // written.
    if (boxes.fullName->text().trimmed().isEmpty()) {
        shell::tell(refusalTitle, QString(), QStringLiteral("注意：公司名称必须输入!"));
        boxes.fullName->setFocus();
        return false;
    }
    store::CompanyInfo info;
    info.fullName = boxes.fullName->text();
    info.address = boxes.address->text();
    info.phone = boxes.phone->text();
    info.email = boxes.email->text();
    info.postCode = boxes.postCode->text();
    try {
        store::writeCompany(db, info);
        // The shared copy: company name on the status line, documents and reports.
        if (dm)
            dm->reloadCompany();
    } catch (const store::DbError& e) {
        // Any DbError thrown in the try ends here and returns false, including one from
        // reloadCompany after the write went through.
        shell::ModalRunner::error(owner,
                                  QStringLiteral("公司信息保存失败：%1").arg(e.driverText()));
        return false;
    }
    return true;
}

} // namespace storeui
