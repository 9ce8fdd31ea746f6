/*
 * Starts a program from a command line without waiting for it. The line is split into arguments
 * and the first one is resolved to an executable file. A double fork then runs it in a new session
 * with its standard streams on /dev/null. ResolveProgram takes a name containing "/" as given, and
 * tries a bare name in the current folder and then through FindOnPath. Start returns quietly on
 * every failure.
 */
#include "platform/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/command_line.h"

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty PATH segment means the current folder: "/bin::/usr/bin" tries /bin, then ".",
        // then /usr/bin, and a trailing ":" ends with ".".
        std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

std::string ResolveProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
    if (IsExecutableFile("./" + name)) return "./" + name;
    return FindOnPath(name);
}

void PosixLauncher::Start(const std::string& commandLine, int /*show*/) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty()) return;
    std::string program = ResolveProgram(args[0]);
    if (program.empty()) return;

    std::vector<char*> argv;
    // The pointers lead into args, which stays alive in each forked process until execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        // First child: new session, then a grandchild that the child leaves
        // to init, so the caller only has to reap this short-lived child.
        setsid();
        pid_t grandchild = fork();
        // The first child exits at once, also when this fork fails, and in that case nothing runs.
        if (grandchild != 0) _exit(0);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            if (devnull > 2) close(devnull);
        }
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
