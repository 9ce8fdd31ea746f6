#include "firstinstall/path_rewrite.h"

namespace firstinstall {

// Placeholder until the rewrite lands.
void ChangePaths(shell::Wizard&) {}

int ReplaceDbNameInFile(shell::Wizard&, const std::string&, const std::string&) { return 0; }

}  // namespace firstinstall
