#pragma once

#include <string>

#include "shell/wizard.h"

namespace firstinstall {

// "Změnit path": rewrites the default folders in the nine configuration files.
void ChangePaths(shell::Wizard& wizard);

// Rewrites "DBNAME=tarvolin_demo" in one MS SQL batch file; 0 done or no such
// file, 1 failed (the user has seen the box).
int ReplaceDbNameInFile(shell::Wizard& wizard, const std::string& path,
                        const std::string& replacement);

}  // namespace firstinstall
