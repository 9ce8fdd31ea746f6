#pragma once

#include <string>

#include "shell/wizard.h"

namespace updates {

// Executables of at most this size are old builds that do not know "-ver".
constexpr long long kOldBuildMaxSize = 2582999;
inline constexpr const char* kOldBuildVersion = "0.18";
inline constexpr const char* kVersionFileName = "tarvolin_verze.txt";

// The installed main application's version. Makes AppDir the working folder,
// deletes a stale version file, then answers "0.18" for an old build or asks
// "Tarvolin.exe -ver" and reads what it wrote. Throws shell::OperationError
// or platform::FileError with the text the user is shown.
std::string GetInstalledVersion(shell::Wizard& wizard);

}  // namespace updates
