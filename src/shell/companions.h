#pragma once

#include <string>

namespace shell {

// The command lines of the companion programs. Each is built here and only
// here, so every operation that starts a companion says the same thing.
std::string BackupCommand();                 // wscript.exe tarvolin_backup.vbs
std::string AfterStartUpCommand();           // close-down script 1
std::string CreateMenuCommand();             // close-down script 2
std::string InstallBatchCommand(const std::string& dbSystemCode);
std::string VersionQueryCommand();           // Tarvolin.exe -ver
std::string ReinstCommand(const std::string& appDir);  // Tarvolin.exe -reinst "<AppDir>install/tarvolin.sql" "illjcfymv"
// The browser with a help document; the path is quoted so a folder with
// blanks stays one argument.
std::string HelpDocumentCommand(const std::string& browserCommand, const std::string& appDir,
                                const std::string& helpFile);

}  // namespace shell
