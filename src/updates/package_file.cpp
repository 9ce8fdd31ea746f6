/*
 * Streams a package into "<path>.part" and gives it the package's name only on Commit. The
 * constructor opens the part file truncated, Write appends to it, Close ends the descriptor and
 * Commit closes and renames it. The destructor closes whatever is still open and deletes the part
 * file unless Commit has finished.
 */
#include "updates/package_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace updates {

PackageFile::PackageFile(std::string path) : path_(std::move(path)), partPath_(path_ + ".part") {
    fd_ = open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail(errno);
}

PackageFile::~PackageFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) platform::DeleteFile(partPath_);
}

void PackageFile::Fail(int errorNumber) {
    throw platform::FileError(platform::CannotCreateFileMessage(path_, errorNumber));
}

void PackageFile::Write(const char* data, std::size_t size) {
    // A write call may take fewer bytes than asked, so the loop advances by what was written and
    // retries a call interrupted by a signal.
    while (size > 0) {
        ssize_t written = write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void PackageFile::Close() {
    if (fd_ < 0) return;
    int result = close(fd_);
    // The descriptor is marked closed before any failure is thrown, so the destructor never closes
    // it a second time.
    fd_ = -1;
    if (result != 0) Fail(errno);
}

void PackageFile::Commit() {
    Close();
    if (!platform::RenameFile(partPath_, path_)) Fail(errno);
    committed_ = true;
}

}  // namespace updates
