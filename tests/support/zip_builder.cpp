/*
 * Writes test ZIP archives through minizip and makes byte-level variants of them:
 * extended-timestamp extra fields, an end record with a shrunken central directory size, and
 * entries with a wrong CRC. WriteZip opens one entry per ZipEntry in the given order. Normal
 * entries are written through minizip's compression; WrongCrc entries are written raw so the
 * stored CRC can be chosen. Any minizip failure becomes an exception.
 */
#include "support/zip_builder.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <stdexcept>

namespace testsupport {
namespace {

void Check(int result, const std::string& what) {
    if (result != ZIP_OK) throw std::runtime_error("zip: " + what + " failed");
}

// Little-endian, low byte first: AppendLe(out, 0x1234, 2) appends 0x34 and then 0x12.
void AppendLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

ZipEntry FileEntry(const std::string& name, const std::string& data) {
    ZipEntry entry;
    entry.Name = name;
    entry.Data = data;
    return entry;
}

std::string ExtendedTimestampField(std::uint32_t modificationTime, std::int64_t accessTime) {
    std::string data;
    // The flags byte sets bit 0 for the modification time, plus bit 1 when there is an access
    // time. With accessTime -1 the data is 5 bytes and the whole field 9; with an access time they
    // are 9 and 13.
    data += static_cast<char>(accessTime < 0 ? 1 : 3);
    AppendLe(data, modificationTime, 4);
    if (accessTime >= 0) AppendLe(data, static_cast<std::uint32_t>(accessTime), 4);
    std::string field;
    AppendLe(field, 0x5455, 2);
    AppendLe(field, static_cast<std::uint32_t>(data.size()), 2);
    return field + data;
}

std::string WithShortCentralDirectory(std::string archive) {
    // The end-of-central-directory record is at least 22 bytes, and rfind picks the signature
    // nearest the end.
    std::size_t end = archive.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > archive.size())
        throw std::runtime_error("no end record");
    std::uint32_t size = 0;
    // Reads the 4-byte little-endian central directory size at offset 12 of the end record. Bytes
    // 2E 00 00 00 give 46, which is written back as 41.
    for (int i = 3; i >= 0; --i)
        size = (size << 8) | static_cast<unsigned char>(archive[end + 12 + i]);
    if (size < 5) throw std::runtime_error("central directory too small");
    std::string field;
    AppendLe(field, size - 5, 4);
    archive.replace(end + 12, 4, field);
    return archive;
}

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr) throw std::runtime_error("zip: cannot create " + path);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(entry.Year);
        // ZipEntry's month is 1-based and minizip's tm_mon is 0-based, so June (6) becomes 5.
        info.tmz_date.tm_mon = static_cast<uInt>(entry.Month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(entry.Day);
        info.tmz_date.tm_hour = static_cast<uInt>(entry.Hour);
        info.tmz_date.tm_min = static_cast<uInt>(entry.Minute);
        info.tmz_date.tm_sec = static_cast<uInt>(entry.Second);
        // The high 16 bits hold the Unix mode and the low bits the DOS attributes. Mode 0100644
        // with no DOS flags gives 0x81A40000.
        info.external_fa = (static_cast<uLong>(entry.UnixMode) << 16) |
                           (entry.Folder ? 0x10u : 0u) | (entry.ReadOnly ? 0x01u : 0u);
        // Version made by: host 3 (Unix) in the high byte and 20 in the low byte. Without a Unix
        // mode the host byte is 0.
        uLong versionMadeBy = entry.UnixMode != 0 ? (3u << 8) | 20u : 20u;
        // The CRC is computed up front: minizip takes it for encryption, and a raw close records
        // it as given.
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.Data.data()),
                          static_cast<uInt>(entry.Data.size()));
        // Raw entries skip compression, so they are stored (method 0) and their bytes are written
        // as they are.
        bool raw = entry.WrongCrc;
        int method = entry.Deflate && !raw ? Z_DEFLATED : 0;
        Check(zipOpenNewFileInZip4_64(zf, entry.Name.c_str(), &info,
                                      entry.LocalExtra.empty() ? nullptr : entry.LocalExtra.data(),
                                      static_cast<uInt>(entry.LocalExtra.size()), nullptr, 0,
                                      nullptr, method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                      entry.Password.empty() ? nullptr : entry.Password.c_str(),
                                      crc, versionMadeBy, 0, 0),
              "open entry " + entry.Name);
        if (!entry.Data.empty()) {
            Check(zipWriteInFileInZip(zf, entry.Data.data(),
                                      static_cast<unsigned>(entry.Data.size())),
                  "write " + entry.Name);
        }
        if (raw) {
            // Records the real uncompressed size with the CRC changed by an XOR, so the stored
            // value never equals the data's CRC.
            Check(zipCloseFileInZipRaw64(zf, entry.Data.size(), crc ^ 0x5a5a5a5au),
                  "close " + entry.Name);
        } else {
            Check(zipCloseFileInZip(zf), "close " + entry.Name);
        }
    }
    Check(zipClose(zf, nullptr), "close archive");
}

}  // namespace testsupport
