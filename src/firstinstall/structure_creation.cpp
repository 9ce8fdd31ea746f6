#include "firstinstall/structure_creation.h"

namespace firstinstall {

// Placeholder until structure creation lands.
void CreateStructure(shell::Wizard&) {}

}  // namespace firstinstall
