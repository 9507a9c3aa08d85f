#pragma once
// Registers the list and report windows with the window registry (shell/navigator.h), so
// that the desktop opens them: the lists from its 单据查询 pop-up menus, the summary,
// reconciliation and stock reports from their entries. Called once by the program's main
// before the first login.

namespace reports {

void registerWindows();

} // namespace reports
