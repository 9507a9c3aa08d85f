#pragma once
// Registers the list windows with the window registry (shell/navigator.h), so that the
// desktop's 单据查询 pop-up menus open them. Called once by the program's main before the
// first login.

namespace reports {

void registerWindows();

} // namespace reports
