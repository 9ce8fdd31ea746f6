#pragma once

#include "platform/launcher.h"
#include "shell/desktop.h"
#include "shell/wizard_state.h"

namespace shell {

// What every operation runs against: the shared state, the window and the
// program starter.
struct Wizard {
    WizardState& State;
    Desktop& Ui;
    platform::Launcher& Launcher;
};

}  // namespace shell
