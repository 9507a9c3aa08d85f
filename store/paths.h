#pragma once
// Where the program finds its files. In a build tree the template and the demo account set
// sit beside the executable. Installed, the program folder is read-only: the template is
// read from the installation's data folder and the demo account set is copied into the
// user's data folder on first start.

#include <QString>

namespace store {

// The folder of the executable.
QString programFolder();

// The installation's read-only data folder (<prefix>/share/velmora).
QString installedDataFolder();

// The account-set template kvztmp.dat.
QString templatePath();

// The file name of the demo account set.
QString demoFileName();

// The demo account set the login dialog offers by default. When the program folder holds no
// writable copy, the installed one is copied into the user's data folder first (once).
QString demoAccountSetPath();

} // namespace store
