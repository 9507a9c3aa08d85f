#pragma once
// The prompt window: the one message and question window of the program. It carries a
// title (the window caption), a detail line (black, above) and a main line (red, below),
// and is answered with 确定 (OK = 1) or 取消 (Cancel = 2). Esc answers Cancel; any other key
// that types a character, Enter and Space included, answers OK.
//
// Long lines (file names, dates with their explanation) widen the window and wrap; the window
// grows to show them whole and keeps its place on the screen.
//
// The window is created once and reused, so texts a caller does not set stay from the
// previous prompt (a caller that wants no detail line passes an empty one).

#include "frame/core/result.h"

#include <QDialog>

class QLabel;
class QLayout;
class QPushButton;

class TjsF : public QDialog {
    Q_OBJECT
public:
    enum Answer { OK = 1, Cancel = 2 };

    // The program's one prompt window, created on first use.
    static TjsF* instance();
    static void destroyInstance();

    void setTitle(const QString& title) { setWindowTitle(title); }
    void setMainLine(const QString& text);
    void setDetailLine(const QString& text);
    QString mainLine() const;
    QString detailLine() const;

    // Shows the window modally (through the modal seam) and returns OK or Cancel.
    int ask();
    // Sets all three texts, then ask().
    int ask(const QString& title, const QString& detail, const QString& main);
    // Sets all three texts and shows the window without waiting for an answer.
    void showModeless(const QString& title, const QString& detail, const QString& main);

    QLabel* mainLabel = nullptr;         // Label1: main line
    QLabel* detailLabel = nullptr;       // Label2: detail line
    QPushButton* okButton = nullptr;     // BitBtn1: 确定
    QPushButton* cancelButton = nullptr; // BitBtn2: 取消

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit TjsF(QWidget* parent = nullptr);
    // Sizes the window so that both lines can be read whole, then places it.
    void fitToTexts();
    QLayout* panelLayout() const;
    void placeOnScreen();
};

namespace shell {
// Shorthands used by every window: ask() returns true on 确定; tell() only informs.
bool ask(const QString& title, const QString& detail, const QString& main);
void tell(const QString& title, const QString& detail, const QString& main);
// Shows what a core action answered: Refused shows its prompt in the prompt window (beeping
// when the prompt asks for it), Failed shows `error` in the standard error box (the
// database's message on a second line), Done and Nothing show nothing. Moving the focus
// stays with the window. Returns whether the action was done.
bool show(QWidget* parent, const frame::Result& result);
} // namespace shell
