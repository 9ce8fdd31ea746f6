#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh temporary folder for one test, removed with everything in it when
// the object goes. Path() ends without "/", Dir() with it (an AppDir).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string Dir() const { return path_ + "/"; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes bytes exactly, creating missing folders on the way.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file, or "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);  // anything at the path, links not followed
void RemoveTree(const std::string& path);

// Every file and folder below root, relative, sorted; files carry their bytes
// ("name=bytes"), folders end in "/". Equal snapshots mean an untouched tree.
std::vector<std::string> SnapshotTree(const std::string& root);

// Writes an executable shell script at path that appends one line per start
// to logPath: its working folder, then each argument in brackets. extraScript
// runs after the log line (it sees "$@").
void WriteStubCompanion(const std::string& path, const std::string& logPath,
                        const std::string& extraScript = "");

// Waits (up to timeoutMs) until the file exists and holds at least minLines lines.
std::vector<std::string> WaitForLogLines(const std::string& logPath, std::size_t minLines,
                                         int timeoutMs = 10000);

}  // namespace testsupport
