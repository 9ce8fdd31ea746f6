#include "updates/update_download.h"

namespace updates {

// Placeholder until the download lands.
void DownloadUpdates(shell::Wizard&) {}

}  // namespace updates
