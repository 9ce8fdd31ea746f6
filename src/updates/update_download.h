#pragma once

#include <string>

#include "platform/http_client.h"
#include "shell/wizard.h"
#include "updates/update_settings.h"

namespace updates {

// "Stáhnout aktualizace" with the program's own HTTP client and the update
// servers named by the settings.
void DownloadUpdates(shell::Wizard& wizard);

// The same run with the client and the settings given: asks the primary
// server's index, the secondary only when the primary attempt fails, and
// fetches the offered package into AppDir + "install/". A run started while
// one is in progress (from a window event during a wait) returns at once.
void DownloadUpdates(shell::Wizard& wizard, platform::HttpClient& client,
                     const UpdateSettings& settings);

// Whether an index's first entry may be used as the package's file name: not
// empty, not "." or "..", free of "/", "\", ":" and of codes below 32.
bool IsPlainFileName(const std::string& name);

// "Tarvolin <version> ( check update 2.1)", with only the version's first
// line, so the header stays one line.
std::string UpdateUserAgent(const std::string& installedVersion);

}  // namespace updates
