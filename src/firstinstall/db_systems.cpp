/*
 * Holds the fixed list of database systems and the two ways a choice reaches the wizard state:
 * storing the system's code and help document, or doing so while also appending the document and
 * ";" to ShownHelpFiles and starting the browser on it.
 */
#include "firstinstall/db_systems.h"

#include "shell/companions.h"

namespace firstinstall {

const std::array<DbSystem, 5>& DbSystems() {
    static const std::array<DbSystem, 5> systems{{
        {"Microsoft JET (ACCESS)", "1", "jet40.pdf", true},
        {"Microsoft SQL 2005", "2", "sql2005.pdf", true},
        {"Oracle 10g Express", "3", "oracle10g.pdf", true},
        {"MySQL", "4", "mysql.pdf", false},  // no usable ODBC driver yet
        {"Firebird 2.0", "5", "firebird20.pdf", true},
    }};
    return systems;
}

void StoreDbSystemChoice(shell::WizardState& state, std::size_t choice) {
    // at() throws std::out_of_range for a choice of 5 or more, so nothing is stored then.
    const DbSystem& system = DbSystems().at(choice);
    state.DbSystemCode = system.Code;
    state.DbHelpFile = system.HelpFile;
}

void OpenDbSystemHelp(shell::Wizard& wizard, std::size_t choice) {
    const DbSystem& system = DbSystems().at(choice);
    shell::WizardState& state = wizard.State;
    state.DbHelpFile = system.HelpFile;
    state.ShownHelpFiles += state.DbHelpFile + ";";
    state.DbSystemCode = system.Code;
    wizard.Launcher.Start(
        shell::HelpDocumentCommand(state.BrowserCommand, state.AppDir, state.DbHelpFile),
        platform::SW_SHOW);
}

}  // namespace firstinstall
