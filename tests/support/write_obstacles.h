#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace testsupport {

// Ways to make a write fail for real while the tests run as root, where the
// permission bits alone stop nothing.

// Sets the immutable flag on a file (what "chattr +i" does) and clears it
// again when the object goes, so the folder can be removed. Applied() is false
// when the file system or the privileges refuse the flag.
class ImmutableFile {
  public:
    explicit ImmutableFile(std::string path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool Applied() const { return applied_; }

  private:
    std::string path_;
    bool applied_ = false;
};

// What a body run in a child process gave back. When Refused is set the child
// could not set up its surroundings (Output says why) and the body never ran.
struct ChildOutcome {
    bool Refused = false;
    std::string Output;
};

// The user and group id of "nobody", which owns nothing by default.
constexpr uid_t kUnprivilegedId = 65534;

// Gives root and everything below it to kUnprivilegedId (when running as
// root; otherwise the files are the running user's already).
void HandOverToUnprivilegedUser(const std::string& root);

// Runs body in a forked child that has dropped to kUnprivilegedId (group and
// user) and returns the text the body returned. The caller makes the files
// the body needs reachable for that user.
ChildOutcome RunAsUnprivilegedUser(const std::function<std::string()>& body);

// Runs body in a forked child with a private mount namespace in which a tmpfs
// of sizeBytes is mounted on mountPoint (an existing empty folder); the mount
// is gone with the child. Returns the text the body returned.
ChildOutcome RunOnSmallDisk(const std::string& mountPoint, std::size_t sizeBytes,
                            const std::function<std::string()>& body);

}  // namespace testsupport
