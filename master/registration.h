#pragma once
// Registers the master windows with the window registry, so that the desktop routes 401 to
// 405 open them: TFrmspdaB (products), TFkhdaB (customers), TFgysdaB (suppliers), TFckdaB
// (warehouses) and TfywydaB (salesmen). Each is created on its first opening and then kept
// for the whole run (shown and hidden), owned by the main window.

namespace master {

void registerWindows();
// Deletes the master windows, the category dialog and picker, and the pickers.
void destroyWindows();

} // namespace master
