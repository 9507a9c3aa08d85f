#pragma once
// The frame of the document windows (stock documents, orders, vouchers): a frameless window
// with a title band carrying the caption and a close label, a strip down each side, and a
// status bar that shows the hints of the controls under the pointer. Dragging the title band
// or a strip moves the window; clicking the close label closes it.
//
//   +------------------------------------------+
//   | caption                                x  |   title band     titleBand, CloseLabel
//   |-+--------------------------------------+-|
//   | | tool panel                           | |
//   | | body                                 | |   side strips    leftStrip, rightStrip
//   | | status bar                           | |                  StatusBar1
//   +-+--------------------------------------+-+
//
// The theme gives the parts their look through the window's "chrome" property.

#include <QObject>

class QFrame;
class QLabel;
class QStatusBar;
class QWidget;

namespace frame {

class DocumentChrome : public QObject {
    Q_OBJECT
public:
    // Builds the frame into `window`, which must not have a layout yet, and lays out
    // `toolPanel` and `body` inside it (both are reparented to the window).
    DocumentChrome(QWidget* window, const QString& caption, QWidget* toolPanel, QWidget* body);

    QFrame* titleBand() const { return m_titleBand; }
    QLabel* closeLabel() const { return m_closeLabel; }
    QStatusBar* statusBar() const { return m_statusBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QFrame* m_titleBand = nullptr;
    QLabel* m_closeLabel = nullptr;
    QFrame* m_leftStrip = nullptr;
    QFrame* m_rightStrip = nullptr;
    QStatusBar* m_statusBar = nullptr;
};

} // namespace frame
