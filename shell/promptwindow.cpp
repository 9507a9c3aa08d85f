/*
 * Shows every prompt of the program in one frameless modal dialog that is created on first use and
 * reused. Each prompt has a title, a detail line and a main line, plus OK and Cancel. Setting
 * either line refits the size to the texts and re-places the window, so callers set the texts
 * first and then call ask() or showModeless(). shell::ask and shell::tell beep and go through the
 * shared instance; shell::show turns a frame::Result into an error box or a prompt and returns
 * whether the result is ok.
 */
#include "shell/promptwindow.h"

#include "frame/ui/modal.h"
#include "frame/ui/theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The shared dialog; null until instance() first runs and again after destroyInstance().
TjsF* g_instance = nullptr;
// The window's size for short texts; longer ones widen it and then wrap.
constexpr int kMinWidth = 420;
constexpr int kMinHeight = 170;
} // namespace

TjsF* TjsF::instance() {
    if (!g_instance)
        g_instance = new TjsF;
    return g_instance;
}

// The next instance() call builds a fresh dialog.
void TjsF::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

TjsF::TjsF(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TjsF"));
    setModal(true);
    setFixedSize(kMinWidth, kMinHeight);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto* mark = new QLabel(QStringLiteral("Zentri科技"), panel);
    mark->setObjectName(QStringLiteral("Label3"));
    QFont markFont(QStringLiteral("黑体"));
    markFont.setPointSize(13);
    markFont.setBold(true);
    mark->setFont(markFont);
    frame::setRole(mark, QStringLiteral("warning"));
    auto* heading = new QLabel(QStringLiteral("Velmora商务提示！"), panel);
    heading->setObjectName(QStringLiteral("Label4"));
    QFont headingFont = heading->font();
    headingFont.setPointSize(11);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    frame::setRole(heading, QStringLiteral("success"));

    detailLabel = new QLabel(panel);
    detailLabel->setObjectName(QStringLiteral("Label2"));
    detailLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    detailLabel->setWordWrap(true);
    frame::setRole(detailLabel, QStringLiteral("plain"));
    mainLabel = new QLabel(panel);
    mainLabel->setObjectName(QStringLiteral("Label1"));
    mainLabel->setAlignment(Qt::AlignCenter);
    mainLabel->setWordWrap(true);
    QFont mainFont = mainLabel->font();
    mainFont.setPointSize(11);
    mainFont.setBold(true);
    mainLabel->setFont(mainFont);
    frame::setRole(mainLabel, QStringLiteral("warning"));

    auto* line = new QFrame(panel);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    okButton = new QPushButton(QStringLiteral("确定"), panel);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), panel);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    // The buttons never take the focus: every key goes to the window's own key rule.
    okButton->setFocusPolicy(Qt::NoFocus);
    cancelButton->setFocusPolicy(Qt::NoFocus);
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    // ask() maps every answer other than OK to Cancel.
    connect(okButton, &QPushButton::clicked, this, [this] { done(OK); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });

    auto* top = new QHBoxLayout;
    top->addWidget(mark);
    top->addSpacing(12);
    top->addWidget(heading);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(detailLabel);
    layout->addWidget(mainLabel);
    layout->addWidget(line);
    layout->addLayout(buttons);

    // Placed once for the starting size; fitToTexts places it again whenever the size changes.
    placeOnScreen();
}

void TjsF::placeOnScreen() {
    // Centred horizontally; the bottom edge sits at the middle of the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // For a 1920x1080 screen at the origin and a 420x170 window: x = 960 - 210 = 750 and y = 540 -
    // 170 = 370, so the bottom edge lies at 540.
    move(area.x() + qRound(area.width() / 2.0 - width() / 2.0),
         area.y() + qRound(area.height() / 2.0 - height()));
}

void TjsF::fitToTexts() {
    // As wide as the longer line needs, up to most of the screen; beyond that the lines wrap
    // and the window grows downwards. It never shrinks below its size for short texts.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int widest =
        std::max(kMinWidth, screen ? screen->availableGeometry().width() * 9 / 10 : kMinWidth);
    int lineWidth = 0;
    for (const QLabel* label : {mainLabel, detailLabel})
        lineWidth = std::max(lineWidth, label->fontMetrics().horizontalAdvance(label->text()));
    const QMargins frameMargins = layout()->contentsMargins() + panelLayout()->contentsMargins();
    // With the outer margins at 0 and the panel's at 14 on each side, chrome is 28 + 4 + 8 = 40. A
    // 300-pixel text then gives clamp(340, 420, 1728) = 420.
    const int chrome = frameMargins.left() + frameMargins.right() + 2 * 2 + 8;
    const int width = std::clamp(lineWidth + chrome, kMinWidth, widest);
    // Activated first so the height computed for the new width takes the new texts into account.
    layout()->activate();
    const int height = std::max(kMinHeight, layout()->totalHeightForWidth(width));
    setFixedSize(width, height);
    placeOnScreen();
}

QLayout* TjsF::panelLayout() const {
    // The panel is created in the constructor under this object name; the lookup depends on that
    // name.
    return findChild<QFrame*>(QStringLiteral("Panel1"))->layout();
}

void TjsF::setMainLine(const QString& text) {
    mainLabel->setText(text);
    fitToTexts();
}
void TjsF::setDetailLine(const QString& text) {
    detailLabel->setText(text);
    fitToTexts();
}
QString TjsF::mainLine() const {
    return mainLabel->text();
}
QString TjsF::detailLine() const {
    return detailLabel->text();
}

int TjsF::ask() {
    setModal(true);
    const int answer = frame::ModalRunner::exec(this);
    // Any answer other than OK, such as a close without a button, is reported as Cancel.
    return answer == OK ? OK : Cancel;
}

int TjsF::ask(const QString& title, const QString& detail, const QString& main) {
    setTitle(title);
    setDetailLine(detail);
    setMainLine(main);
    return ask();
}

void TjsF::showModeless(const QString& title, const QString& detail, const QString& main) {
    setTitle(title);
    setDetailLine(detail);
    setMainLine(main);
    // Returns at once with no answer. The modal flag is cleared here and set again by the next
    // ask().
    setModal(false);
    show();
    raise();
    activateWindow();
}

void TjsF::keyPressEvent(QKeyEvent* event) {
    // Escape cancels; Return, Enter or any key that types text confirms; keys without text, such
    // as arrows or Shift, go to QDialog.
    if (event->key() == Qt::Key_Escape) {
        done(Cancel);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        !event->text().isEmpty()) {
        done(OK);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TjsF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

namespace shell {

bool ask(const QString& title, const QString& detail, const QString& main) {
    // True only when the user answered OK.
    QApplication::beep();
    return TjsF::instance()->ask(title, detail, main) == TjsF::OK;
}

void tell(const QString& title, const QString& detail, const QString& main) {
    QApplication::beep();
    // Beeps and waits for the answer, which is ignored.
    TjsF::instance()->ask(title, detail, main);
}

bool show(QWidget* parent, const frame::Result& result) {
    // Done and Nothing show nothing. Failed shows the error box, with the technical text appended
    // on a new line only when it differs. Refused shows the prompt, beeping only when the prompt
    // asks for it.
    switch (result.status) {
    case frame::Result::Status::Done:
    case frame::Result::Status::Nothing:
        break;
    case frame::Result::Status::Failed: {
        // The database's text behind the user's message; an error that is the database's
        // text itself is told once.
        QString text = result.error;
        if (!result.technical.isEmpty() && result.technical != result.error)
            text += QLatin1Char('\n') + result.technical;
        frame::ModalRunner::error(parent, text);
        break;
    }
    case frame::Result::Status::Refused: {
        const frame::Prompt& p = result.prompt;
        if (p.beep)
            tell(p.title, p.detail, p.main);
        else
            TjsF::instance()->ask(p.title, p.detail, p.main);
        break;
    }
    }
    return result.ok();
}

} // namespace shell
