#pragma once

#include "shell/wizard.h"

namespace reinstall {

// "Reinstalovat": installs the package selected in the package list.
void Reinstall(shell::Wizard& wizard);

}  // namespace reinstall
