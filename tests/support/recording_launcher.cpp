/*
 * Records each launch with its command line, show value and the current directory at call time,
 * then runs OnStart on that record.
 */
#include "support/recording_launcher.h"

#include "platform/files.h"

namespace testsupport {

std::vector<std::string> RecordingLauncher::CommandLines() const {
    std::vector<std::string> lines;
    for (const auto& s : Starts) lines.push_back(s.CommandLine);
    return lines;
}

void RecordingLauncher::Start(const std::string& commandLine, int show) {
    Starts.push_back({commandLine, show, platform::GetCurrentDir()});
    if (OnStart) OnStart(Starts.back());
}

}  // namespace testsupport
