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

    QWidget* picture = nullptr;       // Image1: the picture
    QLabel* productLabel = nullptr;   // Label1: 商务管理软件2.1
    QLabel* resolutionHint = nullptr; // Label2: 建议使用 1024*768 的分辨率
    QLabel* companyLabel = nullptr;   // Label3: Zentri科技

private:
};
