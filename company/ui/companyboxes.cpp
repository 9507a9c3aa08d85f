#include "company/ui/companyboxes.h"

#include "company/company.h"
#include "frame/ui/modal.h"
#include "shell/jsf.h"
#include "shell/tdm.h"
#include "store/sql.h"

#include <QFormLayout>
#include <QLineEdit>

namespace companyui {

void CompanyBoxes::addCompanyRows(QFormLayout* form, QWidget* parent) {
    auto box = [&](const char* name, const char* caption) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(company::kCompanyTextWidth);
        form->addRow(QString::fromUtf8(caption), edit);
        return edit;
    };
    DBEdit1 = box("DBEdit1", "公司名称：");
    DBEdit2 = box("DBEdit2", "公司地址：");
    DBEdit3 = box("DBEdit3", "电话号码：");
    DBEdit4 = box("DBEdit4", "电子邮件地址：");
    DBEdit5 = box("DBEdit5", "邮政编码：");
}

bool CompanyBoxes::loadCompany(const QSqlDatabase& db, QString* error) {
    try {
        const company::CompanyInfo info = company::readCompany(db);
        DBEdit1->setText(info.fullName);
        DBEdit2->setText(info.address);
        DBEdit3->setText(info.phone);
        DBEdit4->setText(info.email);
        DBEdit5->setText(info.postCode);
        return true;
    } catch (const store::DbError& e) {
        if (error)
            *error = QStringLiteral("无法读取公司信息：%1").arg(e.driverText());
        return false;
    }
}

bool CompanyBoxes::saveCompany(QWidget* owner, const QString& refusalTitle, const QSqlDatabase& db,
                               Tdm* dm) {
    if (DBEdit1->text().trimmed().isEmpty()) {
        shell::tell(refusalTitle, QString(), QStringLiteral("注意：公司名称必须输入!"));
        DBEdit1->setFocus();
        return false;
    }
    company::CompanyInfo info;
    info.fullName = DBEdit1->text();
    info.address = DBEdit2->text();
    info.phone = DBEdit3->text();
    info.email = DBEdit4->text();
    info.postCode = DBEdit5->text();
    try {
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
