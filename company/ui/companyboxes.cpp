/*
 * Builds the five shared company line edits into a caller's form and moves text between them and
 * the company row through company::readCompany and company::writeCompany. Both loadCompany and
 * saveCompany dereference the edit pointers, which start null, so a window must call
 * addCompanyRows first. DbError is caught inside both methods and turned into a message in *error
 * or an error box, so callers see only a bool.
 */
#include "company/ui/companyboxes.h"

#include "company/company.h"
#include "frame/ui/modal.h"
#include "shell/datamodule.h"
#include "shell/promptwindow.h"
#include "store/sql.h"

#include <QFormLayout>
#include <QLineEdit>

namespace companyui {

void CompanyBoxes::addCompanyRows(QFormLayout* form, QWidget* parent) {
    // Each box takes at most kCompanyTextWidth characters and gets the object name the windows
    // use; the lambda returns the edit so each member can hold its own box.
    auto box = [&](const char* name, const char* caption) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(company::kCompanyTextWidth);
        form->addRow(QString::fromUtf8(caption), edit);
        return edit;
    };
    companyNameEdit = box("DBEdit1", "公司名称：");
    addressEdit = box("DBEdit2", "公司地址：");
    phoneEdit = box("DBEdit3", "电话号码：");
    emailEdit = box("DBEdit4", "电子邮件地址：");
    postcodeEdit = box("DBEdit5", "邮政编码：");
}

bool CompanyBoxes::loadCompany(const QSqlDatabase& db, QString* error) {
    try {
        const company::CompanyInfo info = company::readCompany(db);
        companyNameEdit->setText(info.fullName);
        addressEdit->setText(info.address);
        phoneEdit->setText(info.phone);
        emailEdit->setText(info.email);
        postcodeEdit->setText(info.postCode);
        return true;
    } catch (const store::DbError& e) {
        // `error` may be null; the failure is then told by the false return alone.
        if (error)
            *error = QStringLiteral("无法读取公司信息：%1").arg(e.driverText());
        return false;
    }
}

bool CompanyBoxes::saveCompany(QWidget* owner, const QString& refusalTitle, const QSqlDatabase& db,
                               Tdm* dm) {
    // A name made only of blanks counts as empty, but the text written below is the untrimmed one.
    if (companyNameEdit->text().trimmed().isEmpty()) {
        shell::tell(refusalTitle, QString(), QStringLiteral("注意：公司名称必须输入!"));
        companyNameEdit->setFocus();
        return false;
    }
    company::CompanyInfo info;
    info.fullName = companyNameEdit->text();
    info.address = addressEdit->text();
    info.phone = phoneEdit->text();
    info.email = emailEdit->text();
    info.postCode = postcodeEdit->text();
    try {
        // reloadCompany is reached only after writeCompany has returned, so the shared copy is
        // read again only once the row is written.
        company::writeCompany(db, info);
        // The shared copy: company name on the status line, documents and reports.
        if (dm)
            dm->reloadCompany();
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(owner,
                                  QStringLiteral("公司信息保存失败：%1").arg(e.driverText()));
        return false;
    }
    return true;
}

} // namespace companyui
