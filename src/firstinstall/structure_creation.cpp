#include "firstinstall/structure_creation.h"

#include "platform/files.h"
#include "platform/launcher.h"
#include "shell/companions.h"

namespace firstinstall {

void CreateStructure(shell::Wizard& wizard) {
    wizard.State.Busy = 1;
    // The main application is found, and started, in the installation folder,
    // which stays the working folder afterwards.
    platform::SetCurrentDir(wizard.State.AppDir);
    if (platform::FileExists("Tarvolin.exe")) {
        wizard.Ui.SetStatusText("Dokončeno. Tvroba datové struktury byla spuštěna.");
        // Whether the start succeeds is not known here, nor reported.
        wizard.Launcher.Start(shell::ReinstCommand(wizard.State.AppDir), platform::SW_SHOW);
    } else {
        wizard.Ui.SetStatusText("Chyba. Soubor \"Tarvolin.exe\" nelze nalézt.");
        wizard.Ui.MessageBox("Soubor \"Tarvolin.exe\" nelze nalézt.  ", shell::kErrorCaption,
                             shell::MB_OK | shell::MB_ICONERROR);
    }
    wizard.State.Busy = 0;
}

}  // namespace firstinstall
