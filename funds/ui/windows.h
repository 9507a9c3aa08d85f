#pragma once
// Registers the windows of the funds subsystem - the payment and
// receipt vouchers and the two settlement windows - with the window registry
// (shell/routes.h), so that their routes on the desktop open them. Called once by the
// program's main before the first login.

namespace funds {

void registerWindows();

} // namespace funds
