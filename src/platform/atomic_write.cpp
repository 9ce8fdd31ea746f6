#include "platform/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/files.h"

namespace platform {

namespace {

// The temporary file: closed and removed on the way out unless it became the
// real file.
class TempFile {
  public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd >= 0) close(fd);
        if (!name.empty()) unlink(name.c_str());
    }

    int fd = -1;
    std::string name;  // "" once renamed (or never created)
};

// The file the path finally stands for: symbolic links resolved, so the
// temporary file is made beside the real file and the link survives.
std::string RealTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;  // not there yet: created as named
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates a new file "<folder>/.<name>.<random>.tmp" exclusively.
void CreateTemp(const std::string& target, mode_t mode, TempFile& temp) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    std::size_t slash = target.rfind('/');
    std::string head = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i) suffix += kLetters[pick(random)];
        std::string name = head + "." + base + "." + suffix + ".tmp";
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.fd = fd;
            temp.name = name;
            return;
        }
        if (errno != EEXIST) return;
    }
}

// 0 when every byte went out, else the error number.
int WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

void SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The new content is in place already; a folder that cannot be flushed
    // (some file systems refuse) does not undo that.
    fsync(fd);
    close(fd);
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string target = RealTarget(path);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;

    if (exists) {
        // Whatever stops writing in place (read-only bits for a user, the
        // immutable flag, a read-only mount) stops the rewrite too.
        int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe < 0) throw FileError(CannotCreateFileMessage(path, errno));
        close(probe);
    }

    auto fail = [&path](int errorNumber) {
        return FileError(CannotCreateFileMessage(path, errorNumber));
    };
    TempFile temp;
    CreateTemp(target, exists ? 0600 : 0666, temp);
    if (temp.fd < 0) throw fail(errno);
    if (exists) {
        if (old.st_uid != geteuid() || old.st_gid != getegid()) {
            if (fchown(temp.fd, old.st_uid, old.st_gid) != 0) {
                // Only a privileged user can give a file away; the new
                // content still belongs where it was asked.
            }
        }
        // After the owner: a change of owner clears the set-id bits.
        if (fchmod(temp.fd, old.st_mode & 07777) != 0) throw fail(errno);
    }
    if (int error = WriteAll(temp.fd, bytes); error != 0) throw fail(error);
    if (fsync(temp.fd) != 0) throw fail(errno);
    int fd = temp.fd;
    temp.fd = -1;
    if (close(fd) != 0) throw fail(errno);
    if (std::rename(temp.name.c_str(), target.c_str()) != 0) throw fail(errno);
    temp.name.clear();
    SyncFolder(FolderOf(target));
}

}  // namespace platform
