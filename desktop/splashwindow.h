#pragma once
// The splash window shown while the program starts: borderless, centred, a white panel with
// a picture, the product name, the advised screen resolution and the company name.

#include <QWidget>

class QLabel;

class TshapeF : public QWidget {
    Q_OBJECT
public:
    explicit TshapeF(QWidget* parent = nullptr);

    // Shows the window and paints it at once, before the event loop runs.
    void showAndPaint();

    QWidget* Image1 = nullptr; // the picture
    QLabel* Label1 = nullptr;  // 商务管理软件2.1
    QLabel* Label2 = nullptr;  // 建议使用 1024*768 的分辨率
    QLabel* Label3 = nullptr;  // Zentri科技

private:
};
