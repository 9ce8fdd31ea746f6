#pragma once

#include <string>
#include <utility>
#include <vector>

namespace reinstall {

// Remembers what one reinstall run changed on disk so that a failure can put
// the installation back as it was. A file about to be replaced is renamed
// aside in its own folder (a hidden name the package list never shows);
// Commit() drops the set-aside files, Rollback() removes what the run wrote,
// renames every set-aside file back and removes the folders the run created
// that are left empty.
class InstallJournal {
  public:
    InstallJournal() = default;
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Moves whatever non-folder stands at path (a file or a symbolic link)
    // out of the way. Nothing to do when nothing stands there or when this
    // run wrote it. False when it could not be moved.
    bool SetAside(const std::string& path);
    void FileWritten(const std::string& path);
    void FolderCreated(const std::string& path);
    void FoldersCreated(const std::vector<std::string>& paths);

    void Commit();
    void Rollback();

  private:
    std::vector<std::pair<std::string, std::string>> setAside_;  // original path, aside path
    std::vector<std::string> written_;
    std::vector<std::string> createdFolders_;
};

}  // namespace reinstall
