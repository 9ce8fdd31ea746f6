#pragma once

#include "shell/wizard.h"

namespace reinstall {

// "Reinstalovat": after the user confirms, installs the package selected in
// the package list over the installation in AppDir, gives the package file
// ".old" at the end of its name and, when the package held an ".sql" entry,
// starts the main application's database upgrade. Busy is set for the whole
// run. A failure leaves the installation files as they were before the run
// and is reported in the status bar and a message box.
void Reinstall(shell::Wizard& wizard);

}  // namespace reinstall
