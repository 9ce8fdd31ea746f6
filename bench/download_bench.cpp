// Download of a large update package from a loopback server: our download
// (the whole "Stáhnout aktualizace" run) beside "curl -o" on the same server
// in the same run. Each download runs in a fresh child process, so its peak
// resident memory is its own. Prints figures; judges nothing.
//
//   download_bench [size in MiB, default 1024] [rounds, default 1]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_desktop.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/launcher.h"
#include "shell/wizard.h"
#include "support/loopback_http_server.h"
#include "updates/update_download.h"

// Handed to posix_spawnp so that each child, ours and curl alike, runs with this process's
// environment.
extern char** environ;

namespace {

using Server = testsupport::LoopbackHttpServer;

// The child: one real download run into appDir + "install/".
int Fetch(const std::string& host, const std::string& appDir) {
    // A window and starter that never wait are all the download run needs here, so the child's
    // time and memory are those of the download itself.
    shell::WizardState state;
    state.AppDir = appDir;
    // StartDir is AppDir without its last character, so appDir must end in "/", as main builds it:
    // "/tmp/tarvolin-bench-abc123/" gives "/tmp/tarvolin-bench-abc123".
    state.StartDir = appDir.substr(0, appDir.size() - 1);
    bench::BenchDesktop ui;
    bench::NoLauncher launcher;
    shell::Wizard wizard{state, ui, launcher};
    updates::UpdateSettings settings;
    // Both hosts point at the loopback server, so a switch to the second host still lands on it.
    settings.PrimaryUpdateHost = host;
    settings.SecondaryUpdateHost = host;
    platform::HttpClient client;
    updates::DownloadUpdates(wizard, client, settings);
    // rfind at position 0 is a prefix test; success rests on the last status text alone, since
    // BenchDesktop keeps only that one.
    bool done = ui.Status.rfind("Dokončeno. Aktualizace", 0) == 0;
    if (!done) std::fprintf(stderr, "status: %s\n", ui.Status.c_str());
    for (const std::string& box : ui.Boxes) std::fprintf(stderr, "box: %s\n", box.c_str());
    std::printf("  our run wrote %ld status texts (progress notifications and its own)\n",
                ui.StatusTexts);
    // This child shares stdout with the parent, so its line is flushed before the parent prints
    // again.
    std::fflush(stdout);
    return done ? 0 : 1;
}

// ExitCode stays -1 when the child could not be started or did not end by exit.
struct Measured {
    double Seconds = 0;
    long PeakRssKiB = 0;
    int ExitCode = -1;
};

// argv points into the strings of args, so args must outlive the spawn; "/proc/self/exe" reruns
// this program, and posix_spawnp finds "curl" on PATH.
Measured RunChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    Measured measured;
    // Flushed first so the parent's buffered text does not come out after the child's.
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return measured;
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child alone, so ru_maxrss, which is in KiB on Linux, is that
    // child's own peak.
    wait4(pid, &status, 0, &usage);
    measured.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.PeakRssKiB = usage.ru_maxrss;
    measured.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measured;
}

// Whether the file holds exactly the served body, read in blocks.
bool HoldsTheBody(const std::string& path, std::uint64_t size) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Reads in 1 MiB blocks and stops at the first byte that differs from the server's pattern.
    std::vector<char> block(1 << 20);
    std::uint64_t offset = 0;
    bool same = true;
    ssize_t got;
    while (same && (got = read(fd, block.data(), block.size())) > 0) {
        for (ssize_t i = 0; i < got && same; ++i, ++offset) {
            same = static_cast<std::uint8_t>(block[static_cast<std::size_t>(i)]) ==
                   Server::PatternByte(offset);
        }
    }
    close(fd);
    // The offset check also rejects a file that matches but is shorter or longer than the body.
    return same && offset == size;
}

void Print(const char* who, const Measured& m, std::uint64_t size, bool correct) {
    // For example, 1024 MiB in 4 s is printed as 256 MiB/s.
    double mib = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("%-10s %8.2f s %9.1f MiB/s   peak RSS %8.1f MiB   exit %d   file %s\n", who,
                m.Seconds, mib / m.Seconds, m.PeakRssKiB / 1024.0, m.ExitCode,
                correct ? "correct" : "WRONG");
}

}  // namespace

int main(int argc, char** argv) {
    // The child mode that RunChild starts: exactly "--fetch HOST APPDIR".
    if (argc == 4 && std::string(argv[1]) == "--fetch") return Fetch(argv[2], argv[3]);

    std::uint64_t sizeMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    // strtoull and atoi give 0 for text that is not a number, so such arguments end in the usage
    // message.
    if (sizeMiB == 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [size in MiB] [rounds]\n", argv[0]);
        return 2;
    }
    // 1024 MiB gives 1073741824 bytes.
    std::uint64_t size = sizeMiB * 1024 * 1024;

    char folder[] = "/tmp/tarvolin-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 2;
    std::string appDir = std::string(folder) + "/";
    {
        // Small enough to count as an old build: the run asks nothing of it.
        FILE* exe = std::fopen((appDir + "Tarvolin.exe").c_str(), "w");
        std::fputs("old build", exe);
        std::fclose(exe);
    }

    Server server;
    // The update list names bench.zip, so the run saves the package as install/bench.zip, the
    // ourOutput below.
    server.Serve("/updater.txt", Server::Answer("bench.zip#0.18#"));
    // A body of size bytes is generated by the server, the same bytes HoldsTheBody checks against.
    Server::Reply package;
    package.GeneratedSize = size;
    server.Serve("/bench.zip", package);
    std::string host = server.HostAndPort();
    std::string curlOutput = appDir + "curl.bin";
    std::string ourOutput = appDir + "install/bench.zip";

    std::printf("download of %llu MiB from http://%s/bench.zip, %d round(s)\n",
                static_cast<unsigned long long>(sizeMiB), host.c_str(), rounds);
    for (int round = 1; round <= rounds; ++round) {
        // Ours runs first and curl second, each as its own process, in every round.
        Measured ours = RunChild({"/proc/self/exe", "--fetch", host, appDir});
        bool oursCorrect = HoldsTheBody(ourOutput, size);
        // --noproxy "*" keeps curl on the loopback server even when a proxy is set in the
        // environment; -s -S hides progress but still shows errors.
        Measured curl = RunChild({"curl", "-s", "-S", "--noproxy", "*", "-o", curlOutput,
                                  "http://" + host + "/bench.zip"});
        bool curlCorrect = HoldsTheBody(curlOutput, size);
        std::printf("round %d\n", round);
        Print("tarvolin", ours, size, oursCorrect);
        Print("curl -o", curl, size, curlCorrect);
        // Above 1 means ours took longer or held more memory than curl.
        std::printf("ours/curl  time %.2f   peak RSS %.2f\n", ours.Seconds / curl.Seconds,
                    static_cast<double>(ours.PeakRssKiB) / static_cast<double>(curl.PeakRssKiB));
        // Both files go each round, so the next round downloads into nothing and the files do not
        // pile up.
        platform::DeleteFile(ourOutput);
        platform::DeleteFile(curlOutput);
    }
    // Files are removed before their folders, since rmdir removes only empty folders.
    rmdir((appDir + "install").c_str());
    platform::DeleteFile(appDir + "Tarvolin.exe");
    rmdir(folder);
    return 0;
}
