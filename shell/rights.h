#pragma once
// Function rights: the rights tree of the rights window and the check of one right, free of
// widgets.

#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace shell {

// The rights tree of the rights window: five groups of leaves, each leaf a caption and the
// function code it grants. The captions of 108, 109, 203 and 204 name the functions the
// navigation guards with those codes (108 payment voucher and purchase settlement, 109
// receipt voucher and sales settlement, 203 sales summary by product, 204 sales order
// summary), so that granting a leaf grants what its caption says.
struct RightLeaf {
    QString caption;
    QString code;
};
struct RightGroup {
    QString caption;
    QVector<RightLeaf> leaves;
};
inline const QString kRightsTreeRoot = QStringLiteral("所有权限");
const QVector<RightGroup>& rightsTree();

// --- Rights -------------------------------------------------------------------------------

// Reads the current value of the user's right `code` (a column of Useright). False when the
// code is not a function-right column, the user has no row or the value is null. Throws
// store::DbError when the query fails.
bool hasRight(const QSqlDatabase& db, const QString& userId, const QString& code);

} // namespace shell
