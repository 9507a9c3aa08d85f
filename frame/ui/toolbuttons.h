#pragma once
// The captioned tool buttons of the windows' tool bars: the caption under a standard icon,
// flat until pointed at.

#include <QString>
#include <QStyle>
#include <QToolButton>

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

} // namespace frame
