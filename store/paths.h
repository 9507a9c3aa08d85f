#pragma once
// Where the program finds its files. In a build tree the template and the demo account set
// sit beside the executable, and the program works there as it always has. Installed, the
// program folder is read-only and nothing is written beside the program: the template is
// read from the installation's data folder, the demo account set is copied into the user's
// data folder on first start, and new account sets, backups and exports are proposed in the
// user's documents folder.

#include <QString>

namespace store {

// The folder of the executable.
QString programFolder();

// The installation's read-only data folder (<prefix>/share/velmora), found from the program
// folder.
QString installedDataFolder();

// True when the program runs from a build tree: the template sits beside the executable.
// Writability is no test for it, as root may write into an installed program folder.
bool runsFromBuildTree();

// The per-user data folder (~/.local/share/velmora) that holds the user's copy of the demo.
QString userDataFolder();

// The user's documents folder, made when it does not exist yet (a new user's home); the home
// folder when there is none.
QString documentsFolder();

// The folder the open and new account-set dialogs start in: the program folder in a build
// tree, the documents folder when installed.
QString accountSetFolder();

// The account-set template kvztmp.dat.
QString templatePath();

// The file name of the demo account set.
QString demoFileName();

// The demo account set the login dialog offers by default. When the program folder holds no
// writable copy, the installed one is copied into the user's data folder first (once).
QString demoAccountSetPath();

} // namespace store
