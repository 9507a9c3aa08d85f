#pragma once
// The audit log's window 操作日志 (TFczrz_rp): the report window over the log's table
// (store/auditlog.h), one row an entry in the order they were written, narrowed by the
// lists' builder over the family list_czrz (the day rq, the time, the user, the
// workstation, the action, the object's kind and number, the changes). Read-only as every
// report window; 联查 opens the document of the current entry in its document window.

#include "frame/core/reportdescriptor.h"

#include <QString>

namespace reports {

inline const QString kAuditLog = QStringLiteral("TFczrz_rp");

const frame::ReportDescriptor& auditLogDescriptor();

} // namespace reports
