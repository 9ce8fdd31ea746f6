/*
 * Builds the command lines that start the companion scripts and programs, as plain strings for the
 * caller to run. Arguments are appended by concatenation, and only ReinstCommand and
 * HelpDocumentCommand put quotes around the paths they insert.
 */
#include "shell/companions.h"

namespace shell {

std::string BackupCommand() { return "wscript.exe tarvolin_backup.vbs"; }

std::string AfterStartUpCommand() { return "wscript.exe tarvolin_install_AfterStartUp.vbs"; }

std::string CreateMenuCommand() { return "wscript.exe tarvolin_install_CreateMenu.vbs 7"; }

std::string InstallBatchCommand(const std::string& dbSystemCode) {
    return "tarvolin_install.bat " + dbSystemCode;
}

std::string VersionQueryCommand() { return "Tarvolin.exe -ver"; }

std::string ReinstCommand(const std::string& appDir) {
    // appDir is joined with no separator, so it must already end in "/": with "/opt/t/" the quoted
    // script path becomes "/opt/t/install/tarvolin.sql".
    return "Tarvolin.exe -reinst \"" + appDir + "install/tarvolin.sql\" \"illjcfymv\"";
}

std::string HelpDocumentCommand(const std::string& browserCommand, const std::string& appDir,
                                const std::string& helpFile) {
    return browserCommand + " \"" + appDir + "help/" + helpFile + "\"";
}

}  // namespace shell
