#pragma once

#include <cstddef>
#include <string>

namespace updates {

// Where a package body goes while it arrives: "<path>.part", truncated when
// the object is made. Only Commit gives it its name; an object dropped before
// that removes the partial file, so nothing half-written ever carries the
// package's name. Errors throw platform::FileError with the "Cannot create
// file" text for the package's path.
class PackageFile {
  public:
    explicit PackageFile(std::string path);
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    const std::string& PartPath() const { return partPath_; }
    void Write(const char* data, std::size_t size);
    // The body is complete: close the partial file. A check of the whole file
    // belongs between Close and Commit.
    void Close();
    // Renames the partial file to the package's name (closing it first).
    void Commit();

  private:
    [[noreturn]] void Fail(int errorNumber);

    std::string path_;
    std::string partPath_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace updates
