#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads a ZIP archive (one part, stored or deflated entries) through its
// central directory. A missing, unreadable or non-ZIP file gives a closed
// reader, on which Count() is 0, names are empty and Close() does nothing.
class ZipReader {
  public:
    // Results of Extract; only zero or non-zero matters to most callers.
    enum ExtractResult {
        kExtracted = 0,
        kNoSuchEntry,   // closed reader, index out of range, damaged entry record
        kEncrypted,     // the wizard gives no password
        kCannotCreate,  // a folder on the way or the file itself
        kWriteFailed,
        kDataError,      // the data cannot be decompressed
        kChecksumError,  // CRC-32 of the data does not match the entry's
    };

    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens path (relative to the current folder); closes what was open
    // before. Relative targets of Extract are resolved against the folder
    // that is current now. False when the file is no readable archive.
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != nullptr; }
    void Close();

    // Entries in the central directory, as its end record counts them.
    int Count() const { return count_; }

    // The name as stored, cut at a zero byte; "" for a damaged entry record.
    std::string StoredName(int index) const;

    // Writes entry index to target. A folder entry creates the folder. A file
    // entry creates the missing folders on the way, writes the data under a
    // temporary name beside the target and gives it the target's name (an
    // existing file or symbolic link there is replaced, never followed) only
    // once the data decompressed and its CRC-32 matched. The file gets the
    // entry's permissions (read-only attribute, or Unix permission bits
    // without set-user-ID, set-group-ID and sticky) and its time. Entries that
    // are Unix symbolic links are written as plain files holding their bytes.
    // Every folder it creates is appended to createdFolders when given.
    ExtractResult Extract(int index, const std::string& target,
                          std::vector<std::string>* createdFolders = nullptr);

  private:
    struct Entry {
        bool Readable = false;
        std::uint64_t DirectoryOffset = 0;
        std::uint64_t FileNumber = 0;
        std::string Name;
    };

    void* handle_ = nullptr;  // unzFile
    std::string baseDir_;
    int count_ = 0;
    std::vector<Entry> entries_;  // the entries that could be walked, in order
};

}  // namespace platform
