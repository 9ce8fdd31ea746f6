#pragma once

#include "shell/wizard.h"

namespace updates {

// "Stáhnout aktualizace" with the program's own HTTP client and the update
// servers named by the settings.
void DownloadUpdates(shell::Wizard& wizard);

}  // namespace updates
