/*
 * Test helpers on the real file system: a temporary folder removed with its contents, exact
 * whole-file writes and reads, a sorted snapshot for comparing trees, and a logging shell stub
 * with a polling reader for its log.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the created folder's path.
    std::string pattern = (fs::temp_directory_path() / "tarvolin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() { RemoveTree(path_); }

// Every filesystem call here uses an error_code, so a failure leaves things in place instead of
// throwing out of the destructor.
void RemoveTree(const std::string& path) {
    std::error_code ec;
    // Make everything writable first so read-only folders can be emptied.
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because chmod follows them and would change the target's mode instead.
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
    }
    // The iterator never visits the root itself, so the root's mode is set separately.
    chmod(path.c_str(), 0755);
    fs::remove_all(path, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file whose bytes are exactly "<missing>" cannot be told apart from an unreadable one.
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> SnapshotTree(const std::string& root) {
    std::vector<std::string> entries;
    // Unlike RemoveTree this throws on errors. Links to folders are not entered and appear once,
    // as "name@target".
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            entries.push_back(rel + "@" + fs::read_symlink(it->path()).string());
        } else if (it->is_directory()) {
            entries.push_back(rel + "/");
        } else {
            entries.push_back(rel + "=" + ReadFile(it->path().string()));
        }
    }
    // Sorting makes snapshots independent of the order in which folders are listed.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void WriteStubCompanion(const std::string& path, const std::string& logPath,
                        const std::string& extraScript) {
    std::string script =
        "#!/bin/sh\n"
        "{ printf '%s' \"$PWD\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; } >> '" +
        logPath + "'\n" + extraScript + "\n";
    WriteFile(path, script);
    chmod(path.c_str(), 0755);
}

std::vector<std::string> WaitForLogLines(const std::string& logPath, std::size_t minLines, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    while (true) {
        lines.clear();
        std::ifstream in(logPath);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        // When the deadline passes, whatever lines exist are returned, possibly none if the file
        // never appeared. Each round re-reads the whole file, 20 ms apart.
        if (lines.size() >= minLines || std::chrono::steady_clock::now() > deadline) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace testsupport
