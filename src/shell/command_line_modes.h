#pragma once

#include <string>
#include <vector>

#include "shell/wizard.h"

namespace shell {

// What the command-line modes ask of the main window beyond the Desktop port.
class ModeControls {
public:
    virtual ~ModeControls() = default;
    // Buttons by number: 1 Reinstalovat, 2 Změnit path, 3 Vytvořit strukturu,
    // 4 Vytvořit zálohu, 7 Stáhnout aktualizace.
    virtual void SetButtonEnabled(int button, bool enabled) = 0;
    // Runs the button's handler as a click would, also while it is disabled.
    virtual void PressButton(int button) = 0;
    // Modal; false when the wizard was closed meanwhile (it is ending).
    virtual bool ShowDbSystemWindow() = 0;
    virtual void ShowHelpWindow() = 0;      // modal
};

// Carries out the switch in the first argument ("-install", "-backup",
// "-download", "-?", "-help", "/?", "/help"); only called with at least one
// argument. The comparison is byte for byte; other arguments are ignored.
void HandleCommandLine(Wizard& wizard, ModeControls& controls,
                       const std::vector<std::string>& args);

// "-install": path rewriting, then either structure creation (no install
// batch) or the database-system window, its help document, the MS SQL batch
// files and the install batch.
void RunFirstInstall(Wizard& wizard, ModeControls& controls);

}  // namespace shell
