#pragma once

#include <array>
#include <string>

#include "shell/wizard.h"

namespace firstinstall {

// One database system the application can work with.
struct DbSystem {
    const char* Caption;
    const char* Code;      // passed to the install batch
    const char* HelpFile;  // document in the installation's "help" folder
    bool Selectable;
};

// The choices of the selection window, top to bottom.
const std::array<DbSystem, 5>& DbSystems();

// Stores the choice in DbSystemCode and DbHelpFile.
void StoreDbSystemChoice(shell::WizardState& state, std::size_t choice);

// The help button: records the document as shown, stores the choice and opens
// the document in the browser without waiting.
void OpenDbSystemHelp(shell::Wizard& wizard, std::size_t choice);

}  // namespace firstinstall
