#pragma once
// The about box 关于: the product name, the version, a picture and an OK button.

#include <QDialog>

class QLabel;
class QPushButton;

class TFrmAuthor : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAuthor(QWidget* parent = nullptr);

    QLabel* picture = nullptr;       // Image1: the picture
    QLabel* productName = nullptr;   // ProductName: Velmora商务管理软件2.1
    QLabel* version = nullptr;       // the full version, from the project version
    QPushButton* okButton = nullptr; // OKButton
};
