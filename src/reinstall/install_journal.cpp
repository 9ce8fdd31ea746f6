#include "reinstall/install_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/files.h"

namespace reinstall {
namespace {

bool Present(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A free hidden name in the folder of path. The numbering goes on from the
// last name handed out, so setting aside n files of one folder costs n tests
// of a name, not n * n / 2.
std::string AsideName(const std::string& path) {
    static unsigned long next = 0;
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string stem = folder + ".tarvolin-aside-" + std::to_string(getpid()) + "-";
    for (;; ++next) {
        std::string candidate = stem + std::to_string(next);
        if (!Present(candidate)) {
            ++next;
            return candidate;
        }
    }
}

}  // namespace

bool InstallJournal::SetAside(const std::string& path) {
    std::string full = platform::AbsolutePath(path);
    if (std::find(written_.begin(), written_.end(), full) != written_.end()) return true;
    if (!Present(full) || IsFolder(full)) return true;
    std::string aside = AsideName(full);
    if (std::rename(full.c_str(), aside.c_str()) != 0) return false;
    setAside_.emplace_back(full, aside);
    return true;
}

void InstallJournal::FileWritten(const std::string& path) {
    std::string full = platform::AbsolutePath(path);
    if (std::find(written_.begin(), written_.end(), full) == written_.end())
        written_.push_back(full);
}

void InstallJournal::FolderCreated(const std::string& path) {
    createdFolders_.push_back(platform::AbsolutePath(path));
}

void InstallJournal::FoldersCreated(const std::vector<std::string>& paths) {
    for (const auto& path : paths) FolderCreated(path);
}

void InstallJournal::Commit() {
    for (const auto& [original, aside] : setAside_) unlink(aside.c_str());
    setAside_.clear();
    written_.clear();
    createdFolders_.clear();
}

void InstallJournal::Rollback() {
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) unlink(it->c_str());
    for (auto it = setAside_.rbegin(); it != setAside_.rend(); ++it) {
        std::rename(it->second.c_str(), it->first.c_str());
    }
    // Deepest first: a folder created later may lie inside one created earlier.
    for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) rmdir(it->c_str());
    setAside_.clear();
    written_.clear();
    createdFolders_.clear();
}

}  // namespace reinstall
