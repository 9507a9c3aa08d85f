#pragma once
// What a core action answers the window that asked for it: done, refused with a prompt
// (shown in the prompt window; nothing was written), failed with an error (shown in the
// standard error box; nothing was written), or nothing (not applicable in the current
// state). The core never shows anything itself; windows show a result with shell::show().
//
// An action that also delivers a value (the user of a login, the rows an enabling wrote)
// answers a Valued<T>: the result beside the value, which is meaningful when ok().

#include <QString>

namespace frame {

struct Prompt {
    QString title;  // the prompt window's caption ("KVZ商务提示！")
    QString detail; // detail line ("注意：缺少供应商!")
    QString main;   // main line, red ("请问供应商是谁？!")
    // What to focus afterwards, interpreted by the window that shows the prompt: an id of
    // one of its fields (-1: none), and a grid row and column to make current (-1: none).
    int focus = -1;
    int row = -1;
    int column = -1;
    bool beep = true;

    bool isEmpty() const { return title.isEmpty() && detail.isEmpty() && main.isEmpty(); }
};

struct Result {
    enum class Status {
        Done,    // the action happened
        Refused, // a check said no: show `prompt`; nothing was written
        Failed,  // an error: show `error` in the error box; nothing was written
        Nothing, // not applicable in the current state: nothing happened
    };
    Status status = Status::Done;
    Prompt prompt;
    QString error;     // the user's text, e.g. "单据保存失败!"
    QString technical; // the database's message behind a failure

    bool ok() const { return status == Status::Done; }
    static Result done() { return {}; }
    static Result nothing() { return {Status::Nothing, {}, {}, {}}; }
    static Result refused(const Prompt& prompt) { return {Status::Refused, prompt, {}, {}}; }
    static Result failed(const QString& error, const QString& technical = {}) {
        return {Status::Failed, {}, error, technical};
    }
};

template <class T> struct Valued {
    Result result;
    T value{};

    bool ok() const { return result.ok(); }
};

} // namespace frame
