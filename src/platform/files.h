#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// A failure that carries the text the user is shown.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot open file "<path>". <reason>" and "Cannot create file ...", where the
// reason is the system's text for errorNumber without trailing blanks, line
// breaks and full stops.
std::string SystemErrorText(int errorNumber);
std::string CannotOpenFileMessage(const std::string& path, int errorNumber);
std::string CannotCreateFileMessage(const std::string& path, int errorNumber);

bool FileExists(const std::string& path);       // a regular file (after links); false for a folder
bool DirectoryExists(const std::string& path);  // a folder (after links)
bool CreateDirectory(const std::string& path);  // one level; false when it fails
bool DeleteFile(const std::string& path);       // false when it fails
bool RenameFile(const std::string& from, const std::string& to);
std::int64_t FileSize(const std::string& path);  // -1 when it cannot be read

std::string GetCurrentDir();  // without trailing "/" (except the root)
bool SetCurrentDir(const std::string& path);

// Full path of a name: itself when absolute, else current folder + "/" + name.
std::string AbsolutePath(const std::string& path);

// The whole file as bytes; throws FileError with the "Cannot open file" text.
std::string ReadFileBytes(const std::string& path);

}  // namespace platform
