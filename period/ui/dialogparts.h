#pragma once
// Pieces of the small period dialogs.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace periodui {

// A label of several lines in a dialog `width` pixels wide: tall enough for its text (a
// word-wrapped label does not ask its dialog for the height it needs by itself).
inline QLabel* noteLabel(const QString& text, const QString& objectName, int width,
                         QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setMinimumHeight(label->heightForWidth(width));
    return label;
}

// The foot of the period dialogs: the action button (Button1) and 退出 (Button2), right
// aligned; the dialog connects them to its handlers.
inline QHBoxLayout* footButtons(QWidget* parent, const QString& action, QPushButton** button1,
                                QPushButton** button2) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    *button1 = new QPushButton(action, parent);
    (*button1)->setObjectName(QStringLiteral("Button1"));
    *button2 = new QPushButton(QStringLiteral("退出"), parent);
    (*button2)->setObjectName(QStringLiteral("Button2"));
    row->addWidget(*button1);
    row->addWidget(*button2);
    return row;
}

} // namespace periodui
