#pragma once
// The foot of the period dialogs: the action button (Button1) and 退出 (Button2), right
// aligned; the dialog connects them to its handlers.

#include <QHBoxLayout>
#include <QPushButton>

namespace periodui {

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
