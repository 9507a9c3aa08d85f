#pragma once
// The workstation's settings file orvanta.ini (section "login"): the user name last typed in
// the login dialog and the account-set file last chosen. The password is never kept here.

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

} // namespace shell
