/*
 * Makes writes fail for real in tests that run as root. It can mark a file immutable through the
 * file-system flag ioctls, drop a child process to an unprivileged user, or give a child its own
 * small tmpfs. Both child helpers go through RunInChild, which forks and runs a set-up step and
 * then the body in the child. The child sends its text back over a pipe behind one marker byte;
 * the parent reads to end of pipe, reaps the child and splits the marker from the text. Changes
 * made in the child, such as user ids and mounts, end with it.
 */
#include "support/write_obstacles.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace {

bool ChangeImmutableFlag(const std::string& path, bool on) {
    // Read-only is enough for the flag ioctls. Opening for writing would fail on a file that is
    // already immutable, and the destructor needs this open to succeed to clear the flag.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = false;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // Only the immutable bit changes; any other flags read back are written unchanged.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

void WriteAllTo(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried. Any other error, or a write of zero bytes, ends the
        // loop and leaves the message short.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

// Forks; the child runs setUp (which returns "" or why it failed) and then
// body, and sends back one marker byte and the text. No test framework code
// runs in the child: its results travel as text.
ChildOutcome RunInChild(const std::function<std::string()>& setUp,
                        const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return {true, std::string("pipe: ") + std::strerror(errno)};
    pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return {true, std::string("fork: ") + std::strerror(errno)};
    }
    if (child == 0) {
        // The child closes its copy of the read end, so the parent's read sees end of file once
        // the child's write end closes.
        close(channel[0]);
        std::string message;
        std::string refusal = setUp();
        if (!refusal.empty()) {
            message = "S" + refusal;
        } else {
            try {
                message = "R" + body();
            } catch (const std::exception& error) {
                // Exceptions from body become result text. Exceptions from setUp are not caught
                // here.
                message = std::string("Rexception: ") + error.what();
            }
        }
        WriteAllTo(channel[1], message);
        close(channel[1]);
        // _exit skips atexit handlers, static destructors and stdio flushing, so nothing the child
        // inherited from the test process runs a second time.
        _exit(0);
    }
    // The parent must close its write end, or read would never return 0 and the loop below would
    // not end.
    close(channel[1]);
    std::string received;
    char buffer[4096];
    while (true) {
        ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    // Reaps the child so it does not stay a zombie; its exit status is not used.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // No bytes at all means the child ended before writing, for instance by crashing in body. This
    // counts as not refused.
    if (received.empty()) return {false, "child ended without an answer"};
    // Marker 'S' gives Refused true and 'R' gives false; the rest is Output. For example, "Sno"
    // becomes {true, "no"} and "Rok" becomes {false, "ok"}.
    return {received[0] == 'S', received.substr(1)};
}

}  // namespace

ImmutableFile::ImmutableFile(std::string path) : path_(std::move(path)) {
    // Applied() stays false when the open or either ioctl fails.
    applied_ = ChangeImmutableFlag(path_, true);
}

ImmutableFile::~ImmutableFile() {
    // Clears the flag only when this object set it, so a file that was immutable beforehand is
    // left untouched.
    if (applied_) ChangeImmutableFlag(path_, false);
}

void HandOverToUnprivilegedUser(const std::string& root) {
    // Without root, chown to another user is refused, and the files already belong to the running
    // user.
    if (geteuid() != 0) return;
    std::error_code ec;
    // lchown changes symlinks themselves rather than their targets. Every entry is tried even
    // after a failure, and failures are reported together at the end.
    bool failed = lchown(root.c_str(), kUnprivilegedId, kUnprivilegedId) != 0;
    // An iteration error stops the walk quietly through ec; only lchown failures lead to the
    // throw.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        failed = lchown(it->path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0 || failed;
    }
    if (failed) throw std::runtime_error("cannot hand " + root + " over");
}

ChildOutcome RunAsUnprivilegedUser(const std::function<std::string()>& body) {
    return RunInChild(
        [] {
            if (geteuid() != 0) return std::string();  // unprivileged already
            // EPERM from setgroups is tolerated; any other error refuses the set-up.
            if (setgroups(0, nullptr) != 0 && errno != EPERM)
                return std::string("setgroups failed");
            // The group is set first: once the user id is dropped, the process can no longer
            // change its group.
            if (setgid(kUnprivilegedId) != 0) return std::string("setgid: ") + std::strerror(errno);
            if (setuid(kUnprivilegedId) != 0) return std::string("setuid: ") + std::strerror(errno);
            return std::string();
        },
        body);
}

ChildOutcome RunOnSmallDisk(const std::string& mountPoint, std::size_t sizeBytes,
                            const std::function<std::string()>& body) {
    return RunInChild(
        [&] {
            // A mount namespace of the child's own, so the tmpfs is seen only by this child and is
            // gone when it exits.
            if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
            // Keep the new mount from propagating back to the shared tree.
            if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                return std::string("private mounts: ") + std::strerror(errno);
            }
            // For example, sizeBytes 65536 gives "size=65536,mode=0755", where the mode applies to
            // the tmpfs root folder.
            std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0755";
            if (mount("tarvolin-test", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
                return std::string("tmpfs: ") + std::strerror(errno);
            }
            return std::string();
        },
        body);
}

}  // namespace testsupport
