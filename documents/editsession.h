#pragma once
// EditSession: what the windows of the document family - stock documents and orders
// (DocumentSession, session.h) and payment and receipt vouchers (funds::VoucherSession) -
// ask of the session behind them, whatever they edit: the header cursor (navigation, 定位,
// 刷新), the window states and the buttons' enabling, 新增, 修改, 作废, 保存, 取消, the lines'
// 增行 and 删行 and entering the grid. One window frame (documents/ui/editwindow.h) drives
// any of them through this interface; what only one kind has stays on its own session.
//
// Every action answers a frame::Result that the window shows (prompt window, error box, or
// nothing); none shows anything itself. Actions throw store::DbError only where their own
// session says so (reading); the window turns that into the error box.

#include "frame/core/result.h"

#include <QObject>

class QAbstractItemModel;

namespace documents {

enum class SessionState { Browse, New, Modify, Line };

// Enabling of the toolbar and of the header edits (RefreshButtons and the state table).
struct ButtonStates {
    bool first = false, previous = false, next = false, last = false; // 首条 前条 后条 末条
    bool print = false, preview = false;                              // 打印 预览
    bool newDocument = false;                                         // 新增
    bool modify = false;                                              // 修改
    bool voidDocument = false;                                        // 作废
    bool refresh = false;                                             // 刷新
    bool save = false, cancel = false;                                // 保存 取消
    bool addLine = false, deleteLine = false;                         // 增行 删行
    bool importOrder = false;                                         // 预定
    bool settle = false;                                              // 结算
    bool locate = false;                                              // 定位
    bool headerWritable = false; // partner, warehouse, salesman, memo, status edits
    bool gridEditable = false;   // the grid may insert, change, delete, append
    bool pickersShown = false;   // the small picker buttons show while their edit has focus
};

class EditSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the header cursor at the last record (on show). Throws store::DbError.
    virtual void open() = 0;

    virtual SessionState state() const = 0;
    // RefreshButtons and the state table.
    virtual ButtonStates buttons() const = 0;
    // The number of the record shown (empty when there is none).
    virtual QString number() const = 0;
    // The line grid's model.
    virtual QAbstractItemModel* lineModel() = 0;

    virtual frame::Result first() = 0;
    virtual frame::Result previous() = 0;
    virtual frame::Result next() = 0;
    virtual frame::Result last() = 0;
    virtual frame::Result locate(const QString& number) = 0;
    virtual frame::Result refresh() = 0;

    virtual frame::Result create() = 0; // 新增
    virtual frame::Result modify() = 0; // 修改
    // Whether 修改 and 作废 may change the record at all (asked before the void's
    // confirmation); Done unless a kind says otherwise.
    virtual frame::Result checkChangeable() const { return frame::Result::done(); }
    virtual frame::Prompt voidQuestion() const = 0;
    virtual frame::Result voidRecord() = 0; // 作废, after the confirmation
    virtual frame::Result save() = 0;       // 保存
    // The last successful save used another number than the one proposed at 新增.
    virtual bool lastSaveRenumbered() const = 0;
    virtual frame::Result cancel() = 0; // 取消

    virtual frame::Result enterLines() = 0;
    virtual frame::Result addLine(int* row = nullptr) = 0;
    virtual frame::Result deleteLine(int row) = 0;

signals:
    // The state changed; buttons() may differ.
    void stateChanged();
};

} // namespace documents
