#pragma once

#include "shell/wizard.h"

namespace firstinstall {

// "Vytvořit strukturu": has the main application run the structure script.
void CreateStructure(shell::Wizard& wizard);

}  // namespace firstinstall
