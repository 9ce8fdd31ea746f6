#include "firstinstall/path_rewrite.h"

#include <array>
#include <vector>

#include "firstinstall/text_rewrite.h"

namespace firstinstall {

namespace {

// The folders the installation package was made for. "c:\tarvolin_demo\" is
// tried first at each position; neither pattern occurs inside the other.
const std::vector<std::string> kDefaultFolders = {"c:\\tarvolin_demo\\", "c:\\tarvolin\\"};

struct ConfigFile {
    const char* Name;
    bool Counts;  // whether its failure makes the outcome an error
};

constexpr std::array<ConfigFile, 9> kConfigFiles = {{
    {"tarvolin.ini", true},
    {"tarvolin2.ini", true},
    {"tarvolin3.ini", true},
    {"tarvolin4.ini", true},
    {"tarvolin5.ini", true},
    {"tarvolin6.ini", true},
    {"tarvolin7.ini", true},
    {"backup-ORACLE/createdb.sql", false},
    {"backup-ORACLE/initXE.ora", false},
}};

constexpr std::array<const char*, 3> kMssqlScripts = {
    "backup-MSSQL/backup.bat", "backup-MSSQL/attach.bat", "backup-MSSQL/detach.bat"};

}  // namespace

int ReplacePathsInFile(shell::Wizard& wizard, const std::string& path) {
    return RewriteFileLines(wizard.Ui, path, kDefaultFolders, wizard.State.AppDir);
}

int ReplaceDbNameInFile(shell::Wizard& wizard, const std::string& path,
                        const std::string& replacement) {
    return RewriteFileLines(wizard.Ui, path, {"DBNAME=tarvolin_demo"}, replacement);
}

void ChangePaths(shell::Wizard& wizard) {
    wizard.State.Busy = 1;
    wizard.Ui.SetStatusText("Změna cest, prosím čekejte...");
    int result = 0;
    for (const auto& file : kConfigFiles) {
        // Every file is attempted, whatever happened to the ones before.
        int fileResult = ReplacePathsInFile(wizard, wizard.State.AppDir + file.Name);
        if (file.Counts && fileResult == 1) result = 1;
    }
    wizard.Ui.SetStatusText(result == 1
                                ? "Chyba. Změna cest nebyla úspěšná."
                                : "Změna cest v inicializačních souborech proběhla úspěšně.");
    wizard.State.Busy = 0;
}

void RewriteMssqlScripts(shell::Wizard& wizard) {
    for (const char* script : kMssqlScripts) {
        ReplaceDbNameInFile(wizard, wizard.State.AppDir + script, "DBNAME=tarvolin");
    }
}

}  // namespace firstinstall
