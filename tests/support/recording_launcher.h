#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace testsupport {

// A Launcher that records each start with the working folder at that moment
// and starts nothing (unless OnStart does something in its place).
class RecordingLauncher : public platform::Launcher {
public:
    struct StartRecord {
        std::string CommandLine;
        int Show;
        std::string WorkingDir;
    };
    std::vector<StartRecord> Starts;
    std::function<void(const StartRecord&)> OnStart;

    std::vector<std::string> CommandLines() const;
    void Start(const std::string& commandLine, int show) override;
};

}  // namespace testsupport
