#pragma once

#include <string>

namespace platform {

// Command line of the user's web browser: $BROWSER when set, else xdg-open
// when found on PATH, else "".
std::string BrowserCommand();

// First character of the user's locale's decimal separator; "," when the
// locale gives nothing usable. Leaves the numeric locale at "C".
std::string LocaleDecimalSeparator();

// Folder of the running executable, with a trailing "/".
std::string ExecutableDir();

}  // namespace platform
