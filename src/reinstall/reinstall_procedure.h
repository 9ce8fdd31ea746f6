#pragma once

#include <string>

#include "shell/wizard.h"

namespace reinstall {

// "Reinstalovat": after the user confirms, installs the package selected in
// the package list over the installation in AppDir, gives the package file
// ".old" at the end of its name and, when the package held an ".sql" entry,
// starts the main application's database upgrade. Busy is set for the whole
// run. A failure leaves the installation files as they were before the run
// and is reported in the status bar and a message box.
void Reinstall(shell::Wizard& wizard);

// The same with the update publisher's key given (the setting UpdatePublicKey
// for the one above). A non-empty key admits only a package whose signature
// file "<package>.minisig" lies beside it and verifies; the check comes before
// anything is extracted. The signature file takes the same ".old" ending as
// the package after a successful run.
void Reinstall(shell::Wizard& wizard, const std::string& updatePublicKey);

}  // namespace reinstall
