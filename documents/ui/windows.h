#pragma once
// Registers the document windows (the stock documents and the orders) with the window registry
// (shell/routes.h), so that their routes on the desktop open them. Called once by the program's
// main before the first login.

namespace documents {

void registerWindows();

} // namespace documents
