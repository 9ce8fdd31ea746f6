/*
 * Finds out the installed main application's version. It makes AppDir the working folder, removes
 * a stale version file, checks that the executable exists and reads its size with fstat. An
 * executable at or below the old-build size yields the fixed old version. A larger one is started
 * hidden with the version query, and after the waits the file it wrote is read and trimmed of
 * control characters.
 */
#include "updates/installed_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/text_lines.h"
#include "shell/companions.h"

namespace updates {
namespace {

constexpr const char* kExecutable = "Tarvolin.exe";

// Each step handles pending window events and then sleeps 100 ms, so 10 steps take about one
// second.
void Wait(shell::Desktop& ui, int steps) {
    for (int i = 0; i < steps; ++i) {
        ui.ProcessMessages();
        ui.Sleep(100);
    }
}

}  // namespace

std::string GetInstalledVersion(shell::Wizard& wizard) {
    platform::SetCurrentDir(wizard.State.AppDir);
    if (platform::FileExists(kVersionFileName)) platform::DeleteFile(kVersionFileName);
    if (!platform::FileExists(kExecutable)) {
        throw shell::OperationError("Soubor \"Tarvolin.exe\" nelze nalézt.  ");
    }

    // The descriptor is closed before the fstat result is checked, so neither of the two throws
    // leaves it open.
    int fd = open(kExecutable, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw shell::OperationError("Soubor \"Tarvolin.exe\" nelze otevřít.  ");
    struct stat st {};
    int statResult = fstat(fd, &st);
    close(fd);
    if (statResult != 0) throw shell::OperationError("Soubor \"Tarvolin.exe\" nelze otevřít.  ");

    if (st.st_size <= kOldBuildMaxSize) return kOldBuildVersion;

    // About 1 s passes before the query starts and about 3 s after it, giving the started program
    // time to write its version file.
    Wait(wizard.Ui, 10);
    wizard.Launcher.Start(shell::VersionQueryCommand(), platform::SW_HIDE);
    wizard.Ui.ProcessMessages();
    Wait(wizard.Ui, 30);
    return platform::TrimControl(platform::ReadTextCrLf(kVersionFileName));
}

}  // namespace updates
