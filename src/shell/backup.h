#pragma once

#include "shell/wizard.h"

namespace shell {

// "Vytvořit zálohu": starts the backup script from AppDir, nothing else.
void Backup(Wizard& wizard);

// Closing the main window: after a first-install run, the two close-down
// scripts, 150 ms apart; otherwise nothing.
void CloseDown(Wizard& wizard);

}  // namespace shell
