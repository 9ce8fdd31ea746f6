#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One entry of an archive made with minizip's zip.h.
struct ZipEntry {
    std::string Name;
    std::string Data;
    bool Folder = false;     // sets the DOS folder bit
    unsigned UnixMode = 0;   // full st_mode; non-zero makes the entry "made on Unix"
    bool ReadOnly = false;   // DOS read-only attribute
    bool Deflate = true;     // else stored
    std::string Password;    // non-empty: the entry is encrypted with it
    bool WrongCrc = false;   // stored with a CRC-32 that does not match the data
    std::string LocalExtra;  // extra field of the local header, as bytes
    int Year = 2021, Month = 6, Day = 15, Hour = 13, Minute = 45, Second = 30;  // DOS time
};

// Writes a real ZIP archive with the entries in this order; throws on failure.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// A plain file entry: deflated, made on DOS.
ZipEntry FileEntry(const std::string& name, const std::string& data);

// An "UT" extended-timestamp extra field with a modification time and,
// when accessTime is not negative, an access time.
std::string ExtendedTimestampField(std::uint32_t modificationTime, std::int64_t accessTime = -1);

// The archive's bytes with the end record's central directory size made 5
// short. minizip takes the difference for bytes put before the archive and
// looks for the first record 5 bytes too far: the archive opens, but no entry
// record can be read.
std::string WithShortCentralDirectory(std::string archive);

}  // namespace testsupport
