#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a command line into arguments by the Windows rules: blanks and tabs
// separate arguments, double quotes group, 2n backslashes before a quote give
// n backslashes and a quote that groups, 2n+1 give n backslashes and a literal
// quote, "" inside a quoted part is a literal quote; other backslashes are
// literal. The program name (first argument) knows only quotes, no escapes.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace platform
