#pragma once
// Registers the windows of users and rights with the window registry (shell/routes.h):
// TFuseright (用户权限, modeless) and TFchangpassword (修改口令, modal). The user record
// window TFuserda_ed belongs to the rights window. Called once by the program's main.

namespace usersui {

void registerWindows();

} // namespace usersui
