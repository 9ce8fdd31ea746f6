/*
 * Thin POSIX wrappers to test, change and read files and folders, plus the texts of the file-error
 * messages that name the absolute path and the system's reason. ReadFileBytes throws FileError.
 * The other calls report failure as false, -1 or an empty string and leave errno as the system set
 * it.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

std::string SystemErrorText(int errorNumber) {
    std::string text = std::strerror(errorNumber);
    // Only the end of the text is trimmed, so that the reason can stand last in the message after
    // the quoted path and its own full stop.
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

std::string CannotOpenFileMessage(const std::string& path, int errorNumber) {
    return "Cannot open file \"" + AbsolutePath(path) + "\". " + SystemErrorText(errorNumber);
}

std::string CannotCreateFileMessage(const std::string& path, int errorNumber) {
    return "Cannot create file \"" + AbsolutePath(path) + "\". " + SystemErrorText(errorNumber);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts and a dangling link does
    // not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The 0777 bits are reduced by the process umask; a missing parent folder or an existing entry
// makes this return false.
bool CreateDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string GetCurrentDir() {
    std::string buffer(4096, '\0');
    // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles from 4096
    // bytes until the path fits; any other error gives "".
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the string back to the NUL that getcwd wrote, dropping the unused rest of the buffer.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

bool SetCurrentDir(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string AbsolutePath(const std::string& path) {
    // An empty path is not absolute and gives the current folder with a trailing "/"; example: in
    // "/home/u", "a.txt" gives "/home/u/a.txt", and in "/" it gives "/a.txt".
    if (!path.empty() && path[0] == '/') return path;
    std::string dir = GetCurrentDir();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + path;
}

std::string ReadFileBytes(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(CannotOpenFileMessage(path, errno));
    std::string bytes;
    // Sized from the start, so a large file is not copied as the text grows.
    struct stat st {};
    // A size of 0 or a non-regular file reserves nothing; the loop still reads to end of file, so
    // every byte is read either way.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    while (true) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            // errno is saved before close, which may change it, so the message names the read's
            // own error.
            int err = errno;
            close(fd);
            throw FileError(CannotOpenFileMessage(path, err));
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

}  // namespace platform
