#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The fields the main window shares with every operation. Texts start empty,
// integers 0.
struct WizardState {
    std::string AppDir;    // folder of the wizard's executable, ends in "/"
    std::string StartDir;  // working folder when the window was created, no trailing "/"
    int StartupPhase = 0;  // 1 start-up pending, 2 done, 0 done and a first install ran
    int Busy = 0;          // an operation runs; the timer's refresh is skipped
    int TrayMode = 0;      // 1 in a "-download" run
    std::string LocaleDecimalSeparator;
    std::string BrowserCommand;
    std::string ShownHelpFiles;  // help documents opened, each followed by ";"
    std::string DbSystemCode;
    std::string DbHelpFile;
    std::string DownloadName;
    std::int32_t DownloadTotal = 0;
};

}  // namespace shell
