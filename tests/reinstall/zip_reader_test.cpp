/*
 * Exercises platform::ZipReader against archives built on the fly by the zip_builder helpers:
 * unreadable and damaged archives, name listing, extraction of files and folders, permission bits,
 * link entries, timestamps, failure cases and a full disk. Each test writes its archive and
 * targets under a fresh TempDir, opens one reader, extracts entries by index and then inspects the
 * result with lstat and file reads. A reader that failed to open is expected to answer every later
 * call with an empty or non-success value rather than failing. Several tests also check that no
 * hidden ".tarvolin-" file remains afterwards.
 */
#include "platform/zip_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"
#include "support/write_obstacles.h"
#include "support/zip_builder.h"

namespace {

using platform::ZipReader;
using testsupport::FileEntry;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::WriteZip;
using testsupport::ZipEntry;

// Uses lstat, so a symbolic link is reported as a link and never followed; the link test depends
// on this to tell a replaced file from a followed link.
struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Hidden temporary files the reader may have left in a folder.
std::vector<std::string> Leftovers(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& entry : testsupport::SnapshotTree(root)) {
        // Matches on the substring anywhere in the path, so a leftover in any subfolder of the
        // tree is caught too.
        if (entry.find(".tarvolin-") != std::string::npos) found.push_back(entry);
    }
    return found;
}

class ZipReaderTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    std::string Zip() const { return dir / "p.zip"; }
};

// A reader whose Open failed must still answer Count, StoredName and Extract without error, and
// Close must be harmless even when called twice.
TEST_F(ZipReaderTest, ArchivesThatCannotBeReadGiveAClosedReader) {
    WriteFile(dir / "text.zip", "this is no archive at all, just a few words of text\r\n");
    WriteFile(dir / "short.zip", "PK");
    WriteZip(dir / "empty.zip", {});  // an end record alone
    for (const char* name : {"missing.zip", "text.zip", "short.zip", "empty.zip"}) {
        SCOPED_TRACE(name);
        ZipReader zip;
        EXPECT_FALSE(zip.Open(dir / name));
        EXPECT_FALSE(zip.IsOpen());
        EXPECT_EQ(zip.Count(), 0);
        EXPECT_EQ(zip.StoredName(0), "");
        EXPECT_NE(zip.Extract(0, dir / "out"), ZipReader::kExtracted);
        zip.Close();
        zip.Close();
    }
    // Proves that none of the failed Extract calls above created its target.
    EXPECT_FALSE(testsupport::Exists(dir / "out"));
}

// WithShortCentralDirectory damages the copy of a valid two-entry archive, so Open still succeeds
// and Count still gives 2 from the end record, but no entry can be named or extracted.
TEST_F(ZipReaderTest, DamagedEndRecord) {
    WriteZip(dir / "two.zip", {FileEntry("a.txt", "aaa"), FileEntry("b.txt", "bbb")});
    WriteFile(Zip(), testsupport::WithShortCentralDirectory(ReadFile(dir / "two.zip")));
    ZipReader damaged;
    ASSERT_TRUE(damaged.Open(Zip()));
    EXPECT_EQ(damaged.Count(), 2);
    EXPECT_EQ(damaged.StoredName(0), "");
    EXPECT_EQ(damaged.StoredName(1), "");
    EXPECT_EQ(damaged.Extract(0, dir / "a.txt"), ZipReader::kNoSuchEntry);
    EXPECT_FALSE(testsupport::Exists(dir / "a.txt"));
}

TEST_F(ZipReaderTest, NamesInArchiveOrderLongOnesWhole) {
    // A 504-character stored name, longer than a typical fixed name buffer, which must come back
    // whole.
    const std::string longName = std::string(300, 'n') + "/" + std::string(200, 'm') + ".txt";
    WriteZip(Zip(), {FileEntry("z.txt", "1"), FileEntry(longName, "2"), FileEntry("a/b.TXT", "3")});
    ZipReader zip;
    ASSERT_TRUE(zip.Open(Zip()));
    ASSERT_EQ(zip.Count(), 3);
    EXPECT_EQ(zip.StoredName(0), "z.txt");
    EXPECT_EQ(zip.StoredName(1), longName);
    EXPECT_EQ(zip.StoredName(2), "a/b.TXT");
    // Indexes past the end and below zero give an empty name rather than failing.
    EXPECT_EQ(zip.StoredName(3), "");
    EXPECT_EQ(zip.StoredName(-1), "");
}

TEST_F(ZipReaderTest, ExtractsDataCreatesFoldersAndReplacesFiles) {
    std::string big;
    // 200000 bytes of varying values, placed two folders deep so extraction must create both
    // parent folders.
    for (int i = 0; i < 200000; ++i) big += static_cast<char>((i * 7919) % 251);
    ZipEntry stored = FileEntry("stored.bin", std::string("a\0b\r\nc", 6));
    // Turns off deflation so the raw bytes, including a NUL and a CR LF pair, are stored
    // unchanged.
    stored.Deflate = false;
    ZipEntry folder = FileEntry("docs/", "");
    folder.Folder = true;
    ZipEntry unixFolder = FileEntry("unixdir/", "");
    unixFolder.UnixMode = S_IFDIR | 0755;
    ZipEntry bareFolder = FileEntry("bare/", "");  // no folder attributes, only the "/"
    WriteZip(Zip(), {FileEntry("deep/er/big.bin", big), stored, folder, unixFolder,
                     FileEntry("old.txt", "new content"), bareFolder});
    // The target already exists with longer content, so the later check on old.txt proves it is
    // replaced and truncated, not overwritten in place.
    WriteFile(dir / "out/old.txt", "old content that is longer than the new one");

    ZipReader zip;
    ASSERT_TRUE(zip.Open(Zip()));
    std::vector<std::string> created;
    EXPECT_EQ(zip.Extract(0, dir / "out/deep/er/big.bin", &created), ZipReader::kExtracted);
    // The created list receives each folder Extract made, parent before child, and nothing for
    // folders that already existed.
    EXPECT_EQ(created, (std::vector<std::string>{dir / "out/deep", dir / "out/deep/er"}));
    EXPECT_EQ(zip.Extract(1, dir / "out/stored.bin"), ZipReader::kExtracted);
    created.clear();
    // A folder entry's target ends with "/", and the created list names the folder without that
    // slash.
    EXPECT_EQ(zip.Extract(2, dir / "out/docs/", &created), ZipReader::kExtracted);
    EXPECT_EQ(created, (std::vector<std::string>{dir / "out/docs"}));
    EXPECT_EQ(zip.Extract(3, dir / "out/unixdir/"), ZipReader::kExtracted);
    EXPECT_EQ(zip.Extract(4, dir / "out/old.txt"), ZipReader::kExtracted);
    EXPECT_EQ(zip.Extract(5, dir / "out/bare/"), ZipReader::kExtracted);
    EXPECT_TRUE(S_ISDIR(Stat(dir / "out/bare").st_mode));

    EXPECT_EQ(ReadFile(dir / "out/deep/er/big.bin"), big);
    EXPECT_EQ(ReadFile(dir / "out/stored.bin"), std::string("a\0b\r\nc", 6));
    EXPECT_TRUE(S_ISDIR(Stat(dir / "out/docs").st_mode));
    EXPECT_TRUE(S_ISDIR(Stat(dir / "out/unixdir").st_mode));
    EXPECT_EQ(ReadFile(dir / "out/old.txt"), "new content");
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

TEST_F(ZipReaderTest, RelativeTargetsResolveAgainstTheFolderCurrentAtOpen) {
    WriteZip(Zip(), {FileEntry("f.txt", "here")});
    std::string previous = platform::GetCurrentDir();
    ASSERT_TRUE(platform::SetCurrentDir(dir.Path()));
    ZipReader zip;
    // The relative archive path is resolved while the working folder is dir; the folder is then
    // switched to "/" before Extract.
    bool opened = zip.Open("p.zip");
    platform::SetCurrentDir("/");
    auto result = zip.Extract(0, "sub/f.txt");
    // The working folder is restored before any ASSERT, so a failing check cannot leave later
    // tests running in "/".
    platform::SetCurrentDir(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ(result, ZipReader::kExtracted);
    EXPECT_EQ(ReadFile(dir / "sub/f.txt"), "here");
}

TEST_F(ZipReaderTest, PermissionBits) {
    struct Case {
        const char* name;
        unsigned unixMode;
        bool readOnly;
        mode_t expected;  // 0: the default bits of a new file
    };
    // umask has no read-only form, so the mask is set to 0 and immediately put back just to learn
    // its value.
    mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022 this gives 0644, and the read-only case then drops the write bits to
    // 0444.
    const mode_t normal = 0666 & ~mask;
    // The setid case expects its 07000 bits dropped, and the link case expects a plain file with
    // default bits.
    const Case cases[] = {
        {"dos.txt", 0, false, normal},
        {"dos-readonly.txt", 0, true, static_cast<mode_t>(normal & ~0222)},
        {"unix.txt", S_IFREG | 0640, false, 0640},
        {"tool.sh", S_IFREG | 0755, false, 0755},
        {"setid.sh", S_IFREG | 07755, false, 0755},
        {"link", S_IFLNK | 0777, false, normal},
    };
    std::vector<ZipEntry> entries;
    for (const auto& c : cases) {
        ZipEntry e = FileEntry(c.name, "bytes of " + std::string(c.name));
        e.UnixMode = c.unixMode;
        e.ReadOnly = c.readOnly;
        entries.push_back(e);
    }
    WriteZip(Zip(), entries);
    ZipReader zip;
    ASSERT_TRUE(zip.Open(Zip()));
    // The entries were written in the order of cases, so index i of the archive matches cases[i].
    for (int i = 0; i < zip.Count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(zip.Extract(i, dir / (std::string("out/") + c.name)), ZipReader::kExtracted);
        struct stat st = Stat(dir / "out/" + c.name);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(ReadFile(dir / "out/" + c.name), "bytes of " + std::string(c.name));
    }
}

TEST_F(ZipReaderTest, SymbolicLinksAreNeverCreatedNorFollowed) {
    WriteFile(dir / "outside.txt", "must stay");
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    // victim.txt in the output folder is a link to a file outside it, so writing through the link
    // would change outside.txt.
    ASSERT_EQ(symlink("../outside.txt", (dir / "out/victim.txt").c_str()), 0);
    ZipEntry link = FileEntry("evil", "../outside.txt");
    link.UnixMode = S_IFLNK | 0777;
    WriteZip(Zip(), {FileEntry("victim.txt", "replaced"), link});

    ZipReader zip;
    ASSERT_TRUE(zip.Open(Zip()));
    ASSERT_EQ(zip.Extract(0, dir / "out/victim.txt"), ZipReader::kExtracted);
    // An entry whose mode says link is written as a regular file holding the link text.
    ASSERT_EQ(zip.Extract(1, dir / "out/evil"), ZipReader::kExtracted);
    EXPECT_TRUE(S_ISREG(Stat(dir / "out/victim.txt").st_mode));
    EXPECT_EQ(ReadFile(dir / "out/victim.txt"), "replaced");
    EXPECT_TRUE(S_ISREG(Stat(dir / "out/evil").st_mode));
    EXPECT_EQ(ReadFile(dir / "out/evil"), "../outside.txt");
    // outside.txt is unchanged, so extracting over victim.txt replaced the link itself instead of
    // writing through it.
    EXPECT_EQ(ReadFile(dir / "outside.txt"), "must stay");
}

TEST_F(ZipReaderTest, TimesFromDosDateOrExtendedTimestamp) {
    ZipEntry dos = FileEntry("dos.txt", "d");  // 2021-06-15 13:45:30 local time
    ZipEntry ut = FileEntry("ut.txt", "u");
    // The field carries a modification time and then an access time, both in seconds since the
    // epoch.
    ut.LocalExtra = testsupport::ExtendedTimestampField(1600000000, 1500000000);
    ZipEntry utModifiedOnly = FileEntry("ut1.txt", "u");
    utModifiedOnly.LocalExtra = testsupport::ExtendedTimestampField(1400000000);
    WriteZip(Zip(), {dos, ut, utModifiedOnly});

    ZipReader zip;
    ASSERT_TRUE(zip.Open(Zip()));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(zip.Extract(i, dir / "out/" + zip.StoredName(i)), ZipReader::kExtracted);

    std::tm local{};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 30;
    // A tm_isdst of -1 lets mktime decide whether summer time applies, matching how a DOS local
    // time has to be read.
    local.tm_isdst = -1;
    EXPECT_EQ(Stat(dir / "out/dos.txt").st_mtime, std::mktime(&local));
    EXPECT_EQ(Stat(dir / "out/ut.txt").st_mtime, 1600000000);
    EXPECT_EQ(Stat(dir / "out/ut.txt").st_atime, 1500000000);
    EXPECT_EQ(Stat(dir / "out/ut1.txt").st_mtime, 1400000000);
    // With only a modification time in the field, the access time is expected to equal it.
    EXPECT_EQ(Stat(dir / "out/ut1.txt").st_atime, 1400000000);
}

// A damaged or unreadable entry never leaves a file under its name, and a
// file that stood there stays as it was.
TEST_F(ZipReaderTest, FailuresLeaveNoFileBehind) {
    ZipEntry encrypted = FileEntry("secret.txt", "hidden words");
    encrypted.Password = "pw";
    ZipEntry badCrc = FileEntry("crc.txt", std::string(5000, 'c'));
    badCrc.WrongCrc = true;
    ZipEntry garbled = FileEntry("garbled.txt", std::string(50000, 'g') + "end");
    WriteZip(Zip(),
             {encrypted, badCrc, garbled, FileEntry("x/y.txt", "y"), FileEntry("dir/", "d")});
    // Turn the deflated data of garbled.txt into noise.
    std::string bytes = ReadFile(Zip());
    // Index 11 is the length of "garbled.txt", so the 40 bytes overwritten start right after the
    // first place the name appears in the file.
    std::size_t at = bytes.find("garbled.txt");
    for (std::size_t i = at + 11; i < at + 11 + 40; ++i) bytes[i] = static_cast<char>(0xff);
    WriteFile(Zip(), bytes);

    WriteFile(dir / "out/secret.txt", "before");
    WriteFile(dir / "out/crc.txt", "before");
    WriteFile(dir / "out/garbled.txt", "before");
    WriteFile(dir / "out/x", "a file where a folder is needed");
    ASSERT_EQ(mkdir((dir / "out/dir").c_str(), 0755), 0);

    ZipReader zip;
    ASSERT_TRUE(zip.Open(Zip()));
    EXPECT_EQ(zip.Extract(0, dir / "out/secret.txt"), ZipReader::kEncrypted);
    EXPECT_EQ(zip.Extract(1, dir / "out/crc.txt"), ZipReader::kChecksumError);
    EXPECT_NE(zip.Extract(2, dir / "out/garbled.txt"), ZipReader::kExtracted);
    EXPECT_EQ(zip.Extract(3, dir / "out/x/y.txt"), ZipReader::kCannotCreate);
    // Repeated with new target names to prove a failure also leaves nothing behind when no file
    // was there before.
    EXPECT_EQ(zip.Extract(0, dir / "out/new-secret.txt"), ZipReader::kEncrypted);
    EXPECT_EQ(zip.Extract(1, dir / "out/new-crc.txt"), ZipReader::kChecksumError);
    // A file entry whose target is a folder.
    EXPECT_EQ(zip.Extract(3, dir / "out/dir"), ZipReader::kCannotCreate);

    EXPECT_EQ(ReadFile(dir / "out/secret.txt"), "before");
    EXPECT_EQ(ReadFile(dir / "out/crc.txt"), "before");
    EXPECT_EQ(ReadFile(dir / "out/garbled.txt"), "before");
    EXPECT_FALSE(testsupport::Exists(dir / "out/new-secret.txt"));
    EXPECT_FALSE(testsupport::Exists(dir / "out/new-crc.txt"));
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
    // The damaged entries did not spoil the archive for the others.
    EXPECT_EQ(zip.Extract(3, dir / "out/fine/y.txt"), ZipReader::kExtracted);
    EXPECT_EQ(ReadFile(dir / "out/fine/y.txt"), "y");
}

// A disk that fills up half-way through an entry: the write fails, and
// neither the target nor a temporary file is left on it.
TEST_F(ZipReaderTest, WriteFailureOnAFullDisk) {
    // One mebibyte of bytes, four times the 256 KiB given to the small disk, so big.bin cannot
    // fit.
    std::string noise;
    for (int i = 0; i < 1 << 20; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
    WriteZip(Zip(), {FileEntry("big.bin", noise), FileEntry("small.txt", "fits")});
    ASSERT_EQ(mkdir((dir / "disk").c_str(), 0755), 0);
    const std::string disk = dir / "disk";
    const std::string zipPath = Zip();
    // The work runs inside the callback and reports its results as a single string, which is then
    // compared with the expected output.
    auto outcome = testsupport::RunOnSmallDisk(disk, 256 * 1024, [&] {
        ZipReader zip;
        if (!zip.Open(zipPath)) return std::string("not opened");
        std::string result = std::to_string(zip.Extract(0, disk + "/big.bin"));
        result += " " + std::to_string(zip.Extract(1, disk + "/small.txt"));
        for (const auto& entry : testsupport::SnapshotTree(disk)) result += " " + entry;
        return result;
    });
    // When the helper cannot provide a small disk the test is skipped rather than failed.
    if (outcome.Refused) GTEST_SKIP() << outcome.Output;
    // big.bin must fail with kWriteFailed and leave nothing behind, while small.txt must still
    // extract, printing 0, and be the only file left on the disk.
    EXPECT_EQ(outcome.Output, std::to_string(ZipReader::kWriteFailed) + " 0 small.txt=fits");
}

}  // namespace
