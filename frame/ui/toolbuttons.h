#pragma once
// The captioned tool buttons of the windows' tool bars: the caption under a standard icon,
// flat until pointed at; and the keys of the tool bar actions the windows share.
//
// One key per action, the same in every window, named in the button's tool tip:
//   新增 Ctrl+N, 修改 F2, 作废 (删除 in the record windows) Ctrl+D, 保存 Ctrl+S, 打印 Ctrl+P,
//   预览 Ctrl+Shift+P, 刷新 F5, 查询 Ctrl+F, 返回 (关闭, 退出) Esc.
// A key clicks its button, so it does exactly what the click does, and only while the button
// is enabled and shown; F2 and Ctrl+D are taken rather than Ctrl+E and Ctrl+Del, which the
// header edits and the line grid keep for themselves.

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QStyle>
#include <QToolButton>
#include <functional>

namespace frame {

inline QToolButton* captionedToolButton(QWidget* parent, const QString& name,
                                        const QString& caption, int icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(QStyle::StandardPixmap(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    return button;
}

enum class ToolKey { New, Modify, Void, Save, Print, Preview, Refresh, Query, Close };

inline QKeySequence toolKeySequence(ToolKey key) {
    switch (key) {
    case ToolKey::New:
        return QKeySequence(Qt::CTRL | Qt::Key_N);
    case ToolKey::Modify:
        return QKeySequence(Qt::Key_F2);
    case ToolKey::Void:
        return QKeySequence(Qt::CTRL | Qt::Key_D);
    case ToolKey::Save:
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    case ToolKey::Print:
        return QKeySequence(Qt::CTRL | Qt::Key_P);
    case ToolKey::Preview:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    case ToolKey::Refresh:
        return QKeySequence(Qt::Key_F5);
    case ToolKey::Query:
        return QKeySequence(Qt::CTRL | Qt::Key_F);
    case ToolKey::Close:
        return QKeySequence(Qt::Key_Escape);
    }
    return {};
}

// Gives `button` of `window` its key: pressed anywhere in the window, the key clicks the
// button while it is enabled and shown and `allowed` (when given) answers true. The button's
// tool tip names the key ("新增 (Ctrl+N)").
inline QShortcut* bindToolKey(QWidget* window, QAbstractButton* button, ToolKey key,
                              std::function<bool()> allowed = {}) {
    const QKeySequence sequence = toolKeySequence(key);
    auto* shortcut = new QShortcut(sequence, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(
        shortcut, &QShortcut::activated, button, [window, button, allowed = std::move(allowed)] {
            if (button->isEnabled() && button->isVisibleTo(window) && (!allowed || allowed()))
                button->click();
        });
    const QString tip = button->toolTip().isEmpty() ? button->text().trimmed() : button->toolTip();
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(tip, sequence.toString(QKeySequence::NativeText)));
    return shortcut;
}

} // namespace frame
