#pragma once
// The company window 公司信息: edits the company row (full name, address, telephone, e-mail,
// postal code). 保存 requires the full name and writes the row in one transaction; 退出
// drops what was not saved.

#include "company/ui/companyboxes.h"
#include "store/logincontext.h"

#include <QDialog>

class QLabel;
class QPushButton;
class Tdm;

// The boxes companyNameEdit ... postcodeEdit come from companyui::CompanyBoxes.
class TFgsxxed : public QDialog, public companyui::CompanyBoxes {
    Q_OBJECT
public:
    TFgsxxed(store::LoginContext& ctx, Tdm* dm, QWidget* parent = nullptr);

    // Reads the company row into the boxes. False with a Chinese message in *error.
    bool load(QString* error);

    QLabel* printNote = nullptr;       // Label2: the note about printed documents
    QPushButton* saveButton = nullptr; // Button2: 保存
    QPushButton* exitButton = nullptr; // Button3: 退出

public Q_SLOTS:
    void save();
    void leave();

private:
    store::LoginContext& m_ctx;
    Tdm* m_dm;
};
