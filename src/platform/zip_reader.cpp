#include "platform/zip_reader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/files.h"

namespace platform {
namespace {

constexpr unsigned kHostUnix = 3;
constexpr unsigned kDosReadOnly = 0x01;
constexpr unsigned kDosFolder = 0x10;
constexpr unsigned kEncryptedFlag = 0x01;
constexpr std::uint16_t kExtendedTimestampId = 0x5455;  // "UT"
// The smallest central directory record; no archive holds more entries than
// its size allows, whatever a damaged end record claims.
constexpr std::int64_t kMinDirectoryRecord = 46;

unsigned UnixMode(const unz_file_info64& info) {
    return (info.version >> 8) == kHostUnix ? static_cast<unsigned>(info.external_fa >> 16) : 0;
}

bool IsFolderEntry(const unz_file_info64& info) {
    unsigned mode = UnixMode(info);
    if ((mode & S_IFMT) != 0) return S_ISDIR(mode);
    return (info.external_fa & kDosFolder) != 0;
}

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Permission bits for a written file: the Unix bits of entries made on Unix
// (never set-user-ID, set-group-ID or sticky; links become plain files with
// the default bits), else the default bits less write for read-only entries.
mode_t FileMode(const unz_file_info64& info) {
    unsigned mode = UnixMode(info);
    if ((mode & 0777) != 0 && !S_ISLNK(mode)) return static_cast<mode_t>(mode & 0777);
    mode_t result = 0666 & ~CurrentUmask();
    if (info.external_fa & kDosReadOnly) result &= static_cast<mode_t>(~0222);
    return result;
}

std::uint32_t ReadLe(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// Access and modification times: the "UT" field of the local header where it
// gives them, else the DOS date and time read as local time.
void EntryTimes(unzFile zf, const unz_file_info64& info, timespec times[2]) {
    std::tm local{};
    local.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    local.tm_min = static_cast<int>(info.tmu_date.tm_min);
    local.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    local.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    local.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    local.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    local.tm_isdst = -1;
    std::time_t dosTime = std::mktime(&local);
    times[0] = times[1] = timespec{dosTime == -1 ? 0 : dosTime, 0};

    int size = unzGetLocalExtrafield(zf, nullptr, 0);
    if (size <= 0) return;
    std::vector<unsigned char> extra(static_cast<std::size_t>(size));
    if (unzGetLocalExtrafield(zf, extra.data(), static_cast<unsigned>(size)) != size) return;
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        std::uint16_t id = static_cast<std::uint16_t>(ReadLe(&extra[at], 2));
        std::size_t length = ReadLe(&extra[at + 2], 2);
        std::size_t data = at + 4;
        if (data + length > extra.size()) return;
        if (id == kExtendedTimestampId && length >= 1) {
            unsigned flags = extra[data];
            std::size_t field = data + 1;
            std::size_t fieldEnd = data + length;
            auto next = [&](bool present, timespec* out) {
                if (!present || field + 4 > fieldEnd) return;
                auto seconds = static_cast<std::int32_t>(ReadLe(&extra[field], 4));
                if (out) *out = timespec{static_cast<std::time_t>(seconds), 0};
                field += 4;
            };
            timespec modified = times[1];
            timespec accessed{-1, 0};
            next(flags & 1, &modified);
            next(flags & 2, &accessed);
            times[1] = modified;
            times[0] = accessed.tv_sec == -1 ? modified : accessed;
            return;
        }
        at = data + length;
    }
}

// Creates every missing folder of an absolute path; appends each created one.
bool MakeFolders(const std::string& path, std::vector<std::string>* created) {
    std::string prefix;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        prefix += "/" + part;
        if (DirectoryExists(prefix)) continue;
        if (mkdir(prefix.c_str(), 0777) != 0) return false;
        if (created) created->push_back(prefix);
    }
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies the open entry's data into fd and closes the entry, which is where
// minizip compares the CRC-32.
ZipReader::ExtractResult CopyEntryData(unzFile zf, int fd) {
    std::vector<char> buffer(1 << 16);
    ZipReader::ExtractResult result = ZipReader::kExtracted;
    while (true) {
        int got = unzReadCurrentFile(zf, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            result = ZipReader::kDataError;
            break;
        }
        if (got == 0) break;
        if (!WriteAll(fd, buffer.data(), static_cast<std::size_t>(got))) {
            result = ZipReader::kWriteFailed;
            break;
        }
    }
    int closed = unzCloseCurrentFile(zf);
    if (result != ZipReader::kExtracted) return result;
    if (closed == UNZ_CRCERROR) return ZipReader::kChecksumError;
    if (closed != UNZ_OK) return ZipReader::kDataError;
    return ZipReader::kExtracted;
}

// The archive is read through pread with a window of its own: minizip seeks
// before nearly every read, and each seek of a stdio stream is a system call
// that also throws its buffer away.
struct ArchiveFile {
    int Fd = -1;
    std::uint64_t Position = 0;
    std::vector<char> Window = std::vector<char>(1 << 16);
    std::uint64_t WindowStart = 0;
    std::size_t WindowLength = 0;
    int Error = 0;
};

voidpf OpenArchive(voidpf, const void* filename, int) {
    int fd = open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto* file = new ArchiveFile;
    file->Fd = fd;
    return file;
}

uLong ReadArchive(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<ArchiveFile*>(stream);
    auto* out = static_cast<char*>(buffer);
    uLong done = 0;
    while (done < size) {
        if (file->Position >= file->WindowStart &&
            file->Position < file->WindowStart + file->WindowLength) {
            std::size_t at = static_cast<std::size_t>(file->Position - file->WindowStart);
            std::size_t take = std::min<std::size_t>(file->WindowLength - at, size - done);
            std::memcpy(out + done, file->Window.data() + at, take);
            done += take;
            file->Position += take;
            continue;
        }
        if (size - done >= file->Window.size()) {  // large reads go straight through
            ssize_t got =
                pread(file->Fd, out + done, size - done, static_cast<off_t>(file->Position));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) file->Error = errno;
            if (got <= 0) break;
            done += static_cast<uLong>(got);
            file->Position += static_cast<std::uint64_t>(got);
            continue;
        }
        // Reading backwards (the search for the end record does) fills the
        // window up to the end of what is asked, forwards from its start.
        std::uint64_t start = file->Position;
        if (file->Position < file->WindowStart) {
            std::uint64_t end = file->Position + (size - done);
            start = end > file->Window.size() ? end - file->Window.size() : 0;
        }
        ssize_t got = pread(file->Fd, file->Window.data(), file->Window.size(),
                            static_cast<off_t>(start));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) file->Error = errno;
        file->WindowStart = start;
        file->WindowLength = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (file->Position >= start + file->WindowLength) break;  // nothing there
    }
    return done;
}

uLong WriteArchive(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellArchive(voidpf, voidpf stream) { return static_cast<ArchiveFile*>(stream)->Position; }

long SeekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<ArchiveFile*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file->Position;
    if (origin == ZLIB_FILEFUNC_SEEK_END) {
        struct stat st {};
        if (fstat(file->Fd, &st) != 0) return -1;
        base = static_cast<std::uint64_t>(st.st_size);
    }
    file->Position = base + offset;
    return 0;
}

int CloseArchive(voidpf, voidpf stream) {
    auto* file = static_cast<ArchiveFile*>(stream);
    int result = close(file->Fd);
    delete file;
    return result;
}

int ArchiveError(voidpf, voidpf stream) { return static_cast<ArchiveFile*>(stream)->Error; }

}  // namespace

ZipReader::~ZipReader() { Close(); }

bool ZipReader::Open(const std::string& path) {
    Close();
    zlib_filefunc64_def functions{OpenArchive, ReadArchive,  WriteArchive, TellArchive,
                                  SeekArchive, CloseArchive, ArchiveError, nullptr};
    unzFile zf = unzOpen2_64(path.c_str(), &functions);
    if (zf == nullptr) return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zf, &global) != UNZ_OK) {
        unzClose(zf);
        return false;
    }
    handle_ = zf;
    baseDir_ = GetCurrentDir();

    std::uint64_t count = global.number_entry;
    std::int64_t size = FileSize(path);
    count = std::min<std::uint64_t>(
        count, size > 0 ? static_cast<std::uint64_t>(size / kMinDirectoryRecord) : 0);
    count_ = static_cast<int>(std::min<std::uint64_t>(count, INT_MAX));

    // Walk the central directory once; a damaged record ends the walk, and
    // the entries after it keep an empty name and cannot be extracted.
    int err = unzGoToFirstFile(zf);
    while (err == UNZ_OK && entries_.size() < static_cast<std::size_t>(count_)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        Entry entry;
        // minizip leaves the name unterminated when it fills the buffer, so
        // ask for exactly the stored length and keep the length ourselves.
        entry.Name.assign(info.size_filename, '\0');
        if (info.size_filename > 0 &&
            unzGetCurrentFileInfo64(zf, nullptr, entry.Name.data(), info.size_filename, nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            break;
        }
        std::size_t zero = entry.Name.find('\0');
        if (zero != std::string::npos) entry.Name.resize(zero);
        unz64_file_pos position{};
        if (unzGetFilePos64(zf, &position) != UNZ_OK) break;
        entry.DirectoryOffset = position.pos_in_zip_directory;
        entry.FileNumber = position.num_of_file;
        entry.Readable = true;
        entries_.push_back(std::move(entry));
        err = unzGoToNextFile(zf);
    }
    return true;
}

void ZipReader::Close() {
    if (handle_ != nullptr) unzClose(static_cast<unzFile>(handle_));
    handle_ = nullptr;
    count_ = 0;
    entries_.clear();
}

std::string ZipReader::StoredName(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return "";
    return entries_[static_cast<std::size_t>(index)].Name;
}

ZipReader::ExtractResult ZipReader::Extract(int index, const std::string& target,
                                            std::vector<std::string>* createdFolders) {
    if (handle_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return kNoSuchEntry;
    }
    auto zf = static_cast<unzFile>(handle_);
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    unz64_file_pos position{entry.DirectoryOffset, entry.FileNumber};
    unz_file_info64 info{};
    if (unzGoToFilePos64(zf, &position) != UNZ_OK ||
        unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return kNoSuchEntry;
    }

    std::string full = !target.empty() && target[0] == '/' ? target : baseDir_ + "/" + target;
    // Some tools store folders with no attributes at all; the trailing "/" of
    // the stored name still says what they are.
    const bool folderName = !entry.Name.empty() && entry.Name.back() == '/' && info.uncompressed_size == 0;
    if (IsFolderEntry(info) || folderName) return MakeFolders(full, createdFolders) ? kExtracted : kCannotCreate;
    if (info.flag & kEncryptedFlag) return kEncrypted;

    std::size_t slash = full.rfind('/');
    std::string folder = slash == 0 ? "/" : full.substr(0, slash);
    if (slash + 1 == full.size()) return kCannotCreate;  // a file needs a name
    if (!MakeFolders(folder, createdFolders)) return kCannotCreate;

    // The data goes to a hidden temporary file beside the target and takes
    // the target's name only when all of it arrived intact.
    std::string temporary = (folder == "/" ? "" : folder) + "/.tarvolin-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return kCannotCreate;
    auto discard = [&](ExtractResult result) {
        if (fd >= 0) close(fd);
        unlink(temporary.c_str());
        return result;
    };

    if (unzOpenCurrentFile(zf) != UNZ_OK) return discard(kDataError);
    timespec times[2];
    EntryTimes(zf, info, times);
    ExtractResult copied = CopyEntryData(zf, fd);
    if (copied != kExtracted) return discard(copied);
    if (fchmod(fd, FileMode(info)) != 0) return discard(kWriteFailed);
    futimens(fd, times);
    int closed = close(fd);
    fd = -1;
    if (closed != 0) return discard(kWriteFailed);
    if (std::rename(temporary.c_str(), full.c_str()) != 0) return discard(kCannotCreate);
    return kExtracted;
}

}  // namespace platform
