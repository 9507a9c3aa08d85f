#pragma once
// What a document action answers the window: done, refused with a prompt (shown in the
// prompt window, with a beep, and the focus moved), or failed with an error (shown in the
// standard error box). The core never shows anything itself.

#include "documents/kinds.h"

#include <QString>

namespace documents {

struct Prompt {
    QString title;                         // "KVZ商务提示！"
    QString detail;                        // detail line ("注意：缺少供应商!")
    QString main;                          // main line, red ("请问供应商是谁？!")
    HeaderField focus = HeaderField::None; // header edit to focus afterwards
    int row = -1;                          // grid line to make current (-1: none)
    int column = -1; // grid column to make current (LineModel::Column, -1: none)
    bool beep = true;

    bool isEmpty() const { return title.isEmpty() && detail.isEmpty() && main.isEmpty(); }
};

struct Outcome {
    enum class Status {
        Done,    // the action happened
        Refused, // a check said no: show `prompt`; nothing was written
        Failed,  // an error: show `error` in the error box; nothing was written
        Nothing, // not applicable in the current state (button disabled): nothing happened
    };
    Status status = Status::Done;
    Prompt prompt;
    QString error;     // user's text, e.g. "单据保存失败!"
    QString technical; // the database's message behind a failure (for a detail line or log)

    bool ok() const { return status == Status::Done; }
    static Outcome done() { return {}; }
    static Outcome nothing() { return {Status::Nothing, {}, {}, {}}; }
    static Outcome refused(const Prompt& p) { return {Status::Refused, p, {}, {}}; }
    static Outcome failed(const QString& error, const QString& technical = {}) {
        return {Status::Failed, {}, error, technical};
    }
};

} // namespace documents
