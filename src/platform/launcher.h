#pragma once

#include <string>

namespace platform {

// Show flags of a started program; they mean nothing to most Linux programs
// but stay part of every start so callers say what they intend.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// Starts a program from a command line and never waits for it. Whether the
// start succeeded is not reported.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual void Start(const std::string& commandLine, int show) = 0;
};

// The real launcher: splits the command line (Windows rules), looks a bare
// program name up in the current folder and then on PATH, and starts it
// detached in its own session, standard streams on /dev/null, working folder
// the current folder. A double fork leaves no zombie behind.
class PosixLauncher : public Launcher {
public:
    void Start(const std::string& commandLine, int show) override;
};

// The file a program name resolves to, or "" when none is found: a name with a
// "/" as it stands, a bare name in the current folder first, then on PATH.
std::string ResolveProgram(const std::string& name);

// The first executable file of that name in the folders of PATH, or "".
std::string FindOnPath(const std::string& name);

}  // namespace platform
