/*
 * Builds a frameless document frame around a window and handles its mouse and status-tip events
 * through one event filter. The constructor creates the title band, close label, side strips and
 * status bar, stacks tool panel, body and status bar between the strips, and installs this object
 * as the filter on the band, the label, both strips and the window itself. eventFilter then routes
 * by the watched object: the window's status tips go to the status bar, a left release on the
 * close label closes the window, and a left press on the band or a strip starts a system move.
 */
#include "frame/ui/documentchrome.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace frame {
namespace {

// Makes a side strip 8 pixels wide; its height follows the row layout it is put into, and the
// object name lets the theme style it.
QFrame* strip(const QString& name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFixedWidth(8);
    return frame;
}

} // namespace

// The chrome is a child QObject of the window, so it is destroyed with it; m_window is kept only
// to close and move that window from eventFilter.
DocumentChrome::DocumentChrome(QWidget* window, const QString& caption, QWidget* toolPanel,
                               QWidget* body)
    : QObject(window), m_window(window) {
    window->setProperty("chrome", QStringLiteral("document"));

    m_titleBand = new QFrame(window);
    m_titleBand->setObjectName(QStringLiteral("titleBand"));
    m_titleBand->setFixedHeight(24);
    m_titleBand->installEventFilter(this);
    auto* titleText = new QLabel(caption, m_titleBand);
    titleText->setObjectName(QStringLiteral("captionLabel"));
    // Presses on the caption text fall through to the title band beneath it, so dragging by the
    // caption moves the window too.
    titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_closeLabel = new QLabel(QStringLiteral("×"), m_titleBand);
    m_closeLabel->setObjectName(QStringLiteral("CloseLabel"));
    m_closeLabel->setAlignment(Qt::AlignCenter);
    m_closeLabel->setToolTip(QStringLiteral("关闭"));
    m_closeLabel->setStatusTip(QStringLiteral("  关闭当前窗口"));
    m_closeLabel->setCursor(Qt::PointingHandCursor);
    m_closeLabel->setAttribute(Qt::WA_Hover); // the theme colours it under the pointer
    m_closeLabel->installEventFilter(this);
    auto* titleLayout = new QHBoxLayout(m_titleBand);
    titleLayout->setContentsMargins(10, 0, 4, 0);
    titleLayout->addWidget(titleText);
    titleLayout->addStretch();
    titleLayout->addWidget(m_closeLabel);

    m_statusBar = new QStatusBar(window);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(20);

    m_leftStrip = strip(QStringLiteral("leftStrip"), window);
    m_leftStrip->installEventFilter(this);
    m_rightStrip = strip(QStringLiteral("rightStrip"), window);
    m_rightStrip->installEventFilter(this);

    toolPanel->setParent(window);
    body->setParent(window);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(toolPanel);
    // The body takes all spare height (stretch 1); the tool panel and the 20-pixel status bar keep
    // their own heights.
    middle->addWidget(body, 1);
    middle->addWidget(m_statusBar);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_leftStrip);
    row->addLayout(middle, 1);
    row->addWidget(m_rightStrip);
    // Creating this layout with the window as parent installs it on the window, which is why the
    // window must not have a layout already.
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_titleBand);
    outer->addLayout(row, 1);

    // The hints of the controls reach the window when the pointer is over them.
    window->installEventFilter(this);
}

bool DocumentChrome::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        // Status tips from controls inside the window arrive here; an empty tip, as sent when the
        // pointer leaves a control, clears the message. Returning true stops the event from going
        // on to the window.
        if (event->type() == QEvent::StatusTip) {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            if (tip.isEmpty())
                m_statusBar->clearMessage();
            else
                m_statusBar->showMessage(tip);
            return true;
        }
        return false;
    }
    // Computed once for every watched object, but only the strips and the title band use it.
    const bool leftPress = event->type() == QEvent::MouseButtonPress &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (watched == m_closeLabel) {
        // The close acts on release, as a button does; a press on the label is not consumed and
        // does not start a move.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_window->close();
            return true;
        }
        return false;
    }
    if ((watched == m_leftStrip || watched == m_rightStrip || watched == m_titleBand) &&
        leftPress) {
        // startSystemMove hands the drag to the window manager; with no native handle yet, the
        // press is still consumed and the window stays put.
        if (QWindow* handle = m_window->windowHandle())
            handle->startSystemMove();
        return true;
    }
    return false;
}

} // namespace frame
