#pragma once
// The workstation's settings file orvanta.ini (section "login"): the user name last typed in
// the login dialog and the account-set file last chosen. The password is never kept here.
// Section "entry" holds how this workstation enters document lines.

#include <QString>

namespace shell {

struct LoginSettings {
    QString userName; // key userm, default "system"
    QString path;     // key path, default the demo account set
};

// Full path of orvanta.ini in the user's configuration folder.
QString settingsFilePath();

// Reads the login section; absent keys take their defaults.
LoginSettings readLoginSettings();

// Writes both keys of the login section and flushes the file.
void writeLoginSettings(const LoginSettings& settings);

struct EntrySettings {
    // key scanAddsToLine, default true: a product code or barcode entered into a fresh line
    // counts one piece, and a product already on the document adds 1 to its line instead of
    // taking a new one (documents::LineModel::setScanAddsToLine). false: a code only names
    // the product, the quantity is typed.
    bool scanAddsToLine = true;
};

// Reads the entry section; absent keys take their defaults.
EntrySettings readEntrySettings();

} // namespace shell
