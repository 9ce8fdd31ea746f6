#pragma once

#include <string>

#include "shell/wizard.h"

namespace firstinstall {

// "Změnit path": rewrites the default folders in the nine configuration files
// and reports the outcome in the status bar. Busy is set for the whole run.
void ChangePaths(shell::Wizard& wizard);

// Replaces "c:\tarvolin_demo\" and "c:\tarvolin\" (any letter case) by AppDir
// in one file; 0 done or no such file, 1 failed (the user has seen the box).
int ReplacePathsInFile(shell::Wizard& wizard, const std::string& path);

// Rewrites "DBNAME=tarvolin_demo" in one MS SQL batch file; 0 done or no such
// file, 1 failed (the user has seen the box).
int ReplaceDbNameInFile(shell::Wizard& wizard, const std::string& path,
                        const std::string& replacement);

// Names the database "tarvolin" in the three MS SQL batch files (backup,
// attach, detach). A failure shows its box and the next file is still done.
void RewriteMssqlScripts(shell::Wizard& wizard);

}  // namespace firstinstall
