#include "reinstall/reinstall_procedure.h"

namespace reinstall {

// Placeholder until the reinstall lands.
void Reinstall(shell::Wizard&) {}

}  // namespace reinstall
