/*
 * Carries out the wizard's start-up switch. HandleCommandLine first disables all five numbered
 * buttons, then acts through ModeControls: it presses a button, re-enables a subset for
 * downloading, or shows help and closes the window. RunFirstInstall drives the install mode,
 * reading the shared WizardState and setting its StartupPhase.
 */
#include "shell/command_line_modes.h"

#include "firstinstall/path_rewrite.h"
#include "platform/files.h"
#include "shell/companions.h"

namespace shell {
namespace {

// Every numbered button; all stay disabled unless a mode turns some on again, which an unknown
// switch does not.
constexpr int kAllButtons[] = {2, 3, 7, 4, 1};
constexpr int kHelpWaitSteps = 50;

bool IsHelpSwitch(const std::string& arg) {
    return arg == "-?" || arg == "-help" || arg == "/?" || arg == "/help";
}

void OpenChosenHelpDocument(Wizard& wizard) {
    WizardState& state = wizard.State;
    if (!platform::FileExists(state.AppDir + "help/" + state.DbHelpFile)) return;
    // ShownHelpFiles lists names each followed by ";"; a document found there is not opened again,
    // and this function does not add to the list.
    if (state.ShownHelpFiles.find(state.DbHelpFile + ";") != std::string::npos) return;
    wizard.Launcher.Start(HelpDocumentCommand(state.BrowserCommand, state.AppDir, state.DbHelpFile),
                          platform::SW_SHOW);
    wizard.Ui.SetStatusText("Čekejte prosím...");
    // About 5 seconds (50 steps of 100 ms) during which messages are still processed.
    for (int i = 0; i < kHelpWaitSteps; ++i) {
        wizard.Ui.ProcessMessages();
        wizard.Ui.Sleep(100);
    }
}

}  // namespace

void HandleCommandLine(Wizard& wizard, ModeControls& controls, const std::vector<std::string>& args) {
    if (args.empty()) return;
    const std::string& mode = args[0];
    for (int button : kAllButtons) controls.SetButtonEnabled(button, false);
    wizard.Ui.SetStatusText("Prosím čekejte. Spuštěn parametr " + mode);

    if (mode == "-install") RunFirstInstall(wizard, controls);
    // PressButton works on the disabled button, so the backup starts without re-enabling it.
    if (mode == "-backup") controls.PressButton(4);
    if (mode == "-download") {
        for (int button : {7, 4, 1}) controls.SetButtonEnabled(button, true);
        wizard.State.TrayMode = 1;
        controls.PressButton(7);
    }
    if (IsHelpSwitch(mode)) {
        // The window is hidden while the modal help is shown and closed once it returns.
        wizard.Ui.SetMainWindowVisible(false);
        controls.ShowHelpWindow();
        wizard.Ui.CloseMainWindow();
    }
}

void RunFirstInstall(Wizard& wizard, ModeControls& controls) {
    WizardState& state = wizard.State;
    // Phase 0 makes CloseDown start the two close-down scripts later.
    state.StartupPhase = 0;
    controls.PressButton(2);

    // The batch is looked for where it is started from: the wizard's folder.
    if (!platform::FileExists(state.AppDir + "tarvolin_install.bat")) {
        controls.PressButton(3);
        return;
    }
    // False means the wizard is closing, so nothing more is started.
    if (!controls.ShowDbSystemWindow()) return;
    platform::SetCurrentDir(state.AppDir);
    OpenChosenHelpDocument(wizard);
    firstinstall::RewriteMssqlScripts(wizard);
    wizard.Ui.SetStatusText(
        "Byl spuštěn \"tarvolin_install.bat\", který se postará o zbytek instalace.");
    // The batch receives the chosen database system's code.
    wizard.Launcher.Start(InstallBatchCommand(state.DbSystemCode), platform::SW_SHOW);
}

}  // namespace shell
