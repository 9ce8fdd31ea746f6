/*
 * Starts companion commands from AppDir: Backup always, CloseDown only when StartupPhase is 0, the
 * value RunFirstInstall sets.
 */
#include "shell/backup.h"

#include "platform/files.h"
#include "shell/companions.h"

namespace shell {

void Backup(Wizard& wizard) {
    platform::SetCurrentDir(wizard.State.AppDir);
    wizard.Launcher.Start(BackupCommand(), platform::SW_SHOW);
}

void CloseDown(Wizard& wizard) {
    // Any other phase means no first-install run, so nothing is started.
    if (wizard.State.StartupPhase != 0) return;
    platform::SetCurrentDir(wizard.State.AppDir);
    wizard.Launcher.Start(AfterStartUpCommand(), platform::SW_SHOW);
    wizard.Ui.Sleep(150);
    wizard.Launcher.Start(CreateMenuCommand(), platform::SW_SHOW);
}

}  // namespace shell
