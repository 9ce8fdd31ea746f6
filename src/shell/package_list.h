#pragma once

#include <string>
#include <vector>

namespace shell {

// Names of the files in folder whose names match "*.zip" in any letter case,
// whatever their attributes (hidden ones too); folders are left out. Sorted
// by name ignoring the case of ASCII letters. A missing folder gives none.
std::vector<std::string> ListPackages(const std::string& folder);

}  // namespace shell
