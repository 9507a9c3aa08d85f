#pragma once
// Registers the windows of the account-set store with the window registry (shell/routes.h):
// TFgsxxed (公司信息), TFztqyxd (账套启用向导, also opened by the main window's timer) and
// TbakF (备份恢复). Called once by the program's main before the first login.

namespace companyui {

void registerWindows();

} // namespace companyui
