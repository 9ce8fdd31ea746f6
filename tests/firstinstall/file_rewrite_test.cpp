#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "firstinstall/path_rewrite.h"
#include "firstinstall_fixture.h"
#include "platform/atomic_write.h"
#include "platform/files.h"
#include "support/write_obstacles.h"

namespace {

using firstinstall_test::WizardFixture;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The folder the paths are rewritten to, with letters of both cases so a test
// sees that it goes in as it stands.
constexpr const char* kAppDir = "/opt/Apps/Shop/";

// Picks which of the two rewrite functions a table case runs.
enum class Rewrite { Paths, DbName };

// One table row. Name is both the test-name suffix and the printed label. Before is written to the
// file, and After is the exact byte content expected after each of the two runs.
struct RewriteCase {
    const char* Name;
    Rewrite Kind;
    std::string Before;
    std::string After;
};

// gtest prints a parameter in failure messages through PrintTo; printing only the name keeps raw
// CR, NUL or 8-bit bytes out of the output.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.Name; }

// Returns the rewrite's result code, where 0 means success. DbName cases always pass the
// replacement "DBNAME=tarvolin", which is what their After values contain.
int RunRewrite(WizardFixture& f, Rewrite kind, const std::string& path) {
    return kind == Rewrite::Paths
               ? firstinstall::ReplacePathsInFile(f.Wizard, path)
               : firstinstall::ReplaceDbNameInFile(f.Wizard, path, "DBNAME=tarvolin");
}

class RewriteTable : public testing::TestWithParam<RewriteCase> {};

// The second run must leave After untouched, so the rewrite's output never contains anything it
// would match again. Busy back at 0 shows that each call releases the busy count it takes.
TEST_P(RewriteTable, GivesTheExactBytesAndASecondRunChangesNothing) {
    const RewriteCase& c = GetParam();
    WizardFixture f;
    // Overrides the fixture's temp folder with a fixed mixed-case value, so each case's expected
    // text can be written out literally.
    f.State.AppDir = kAppDir;
    const std::string file = f.Dir / "file.txt";
    WriteFile(file, c.Before);

    EXPECT_EQ(RunRewrite(f, c.Kind, file), 0);
    EXPECT_EQ(ReadFile(file), c.After);
    EXPECT_EQ(RunRewrite(f, c.Kind, file), 0);
    EXPECT_EQ(ReadFile(file), c.After);
    // A successful rewrite is silent: it shows no box and sets no status text.
    EXPECT_TRUE(f.Ui.Boxes.empty());
    EXPECT_TRUE(f.Ui.StatusTexts.empty());
    EXPECT_EQ(f.State.Busy, 0);
    // Nothing else appears beside the file (no temporary file left over).
    EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()),
              std::vector<std::string>{"file.txt=" + c.After});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteTable,
    testing::Values(
        RewriteCase{"CaseIgnoredFolderKeepsItsCase", Rewrite::Paths,
                    "DataPath=C:\\TARVOLIN\\data\\\r\n", "DataPath=/opt/Apps/Shop/data\\\r\n"},
        RewriteCase{"DemoFolderMixedCase", Rewrite::Paths, "Db=C:\\Tarvolin_Demo\\db\\x.gdb\r\n",
                    "Db=/opt/Apps/Shop/db\\x.gdb\r\n"},
        RewriteCase{"BothFoldersSeveralTimes", Rewrite::Paths,
                    "c:\\tarvolin_demo\\a;c:\\tarvolin\\b;c:\\tarvolin\\c\r\n",
                    "/opt/Apps/Shop/a;/opt/Apps/Shop/b;/opt/Apps/Shop/c\r\n"},
        RewriteCase{"BackToBack", Rewrite::Paths, "c:\\tarvolin\\c:\\TARVOLIN_demo\\\r\n",
                    "/opt/Apps/Shop//opt/Apps/Shop/\r\n"},
        RewriteCase{"NoTrailingBackslashOrOtherNameLeftAlone", Rewrite::Paths,
                    "a=c:\\tarvolin\r\nb=c:\\tarvolinX\\\r\nc=d:\\tarvolin\\\r\n",
                    "a=c:\\tarvolin\r\nb=c:\\tarvolinX\\\r\nc=d:\\tarvolin\\\r\n"},
        RewriteCase{"LfOnlyBreaksBecomeCrLf", Rewrite::Paths, "[db]\npath=c:\\tarvolin\\\n\n",
                    "[db]\r\npath=/opt/Apps/Shop/\r\n\r\n"},
        RewriteCase{"LoneCrEndsALine", Rewrite::Paths, "a\rb", "a\r\nb\r\n"},
        RewriteCase{"LfThenCrIsTwoBreaks", Rewrite::Paths, "a\n\rb\r\n", "a\r\n\r\nb\r\n"},
        RewriteCase{"LastLineWithoutBreakGetsOne", Rewrite::Paths, "x=c:\\tarvolin\\",
                    "x=/opt/Apps/Shop/\r\n"},
        RewriteCase{"ZeroBytesStayZeroBytes", Rewrite::Paths, "", ""},
        RewriteCase{"OneBreakIsOneEmptyLine", Rewrite::Paths, "\n", "\r\n"},
        RewriteCase{"EightBitBytesAndBlanksPassThrough", Rewrite::Paths,
                    "n=Tarvol\xEDn \xE8\xE1st  \r\n\x01\x7F\xFF\r\n",
                    "n=Tarvol\xEDn \xE8\xE1st  \r\n\x01\x7F\xFF\r\n"},
        RewriteCase{"DbNameSet", Rewrite::DbName, "set DBNAME=tarvolin_demo\r\n",
                    "set DBNAME=tarvolin\r\n"},
        RewriteCase{"DbNameCaseIgnoredReplacementKeepsItsCase", Rewrite::DbName,
                    "set dbname=TARVOLIN_DEMO\r\n", "set DBNAME=tarvolin\r\n"},
        RewriteCase{"DbNameMatchedAsSubstring", Rewrite::DbName, "set DBNAME=tarvolin_demo2\r\n",
                    "set DBNAME=tarvolin2\r\n"},
        RewriteCase{"DbNameAlreadyRightLeftAlone", Rewrite::DbName, "set DBNAME=tarvolin\r\n",
                    "set DBNAME=tarvolin\r\n"},
        RewriteCase{"DbNameBatchWithLfBreaks", Rewrite::DbName,
                    "@echo off\nset DBNAME=tarvolin_demo\nosql -d %DBNAME%\n",
                    "@echo off\r\nset DBNAME=tarvolin\r\nosql -d %DBNAME%\r\n"},
        RewriteCase{"DbNameIgnoresPaths", Rewrite::DbName, "x=c:\\tarvolin\\\r\n",
                    "x=c:\\tarvolin\\\r\n"}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.Name); });

// A folder named like the target and a missing file both return 0 with no box. The snapshot shows
// that the folder stays (listed with a trailing slash) and that nothing is created.
TEST(FileRewrite, MissingFileOrFolderOfThatNameIsSkippedSilently) {
    WizardFixture f;
    ASSERT_TRUE(platform::CreateDirectory(f.App("tarvolin.ini")));
    EXPECT_EQ(firstinstall::ReplacePathsInFile(f.Wizard, f.App("tarvolin.ini")), 0);
    EXPECT_EQ(firstinstall::ReplacePathsInFile(f.Wizard, f.App("none.ini")), 0);
    EXPECT_EQ(firstinstall::ReplaceDbNameInFile(f.Wizard, f.App("none.bat"), "DBNAME=tarvolin"), 0);
    EXPECT_TRUE(f.Ui.Boxes.empty());
    EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()), std::vector<std::string>{"tarvolin.ini/"});
}

// A NUL byte has no place in the line model; such a file (UTF-16 text among
// them) is refused whole rather than cut at the NUL.
TEST(FileRewrite, FileWithNulByteIsRefusedAndLeftAlone) {
    using namespace std::string_literals;
    // The s suffix builds std::string values that keep their embedded NUL bytes; a plain literal
    // would stop at the first NUL, and the refusal path would not be exercised.
    const std::string utf16 = "\xFF\xFEp\0=\0c\0:\0\\\0t\0a\0r\0v\0o\0l\0i\0n\0\\\0\r\0\n\0"s;
    const std::string nulInLine = "x=c:\\tarvolin\\\r\na\0b\r\n"s;
    for (const std::string& bytes : {utf16, nulInLine}) {
        WizardFixture f;
        WriteFile(f.App("tarvolin.ini"), bytes);
        // Result 1 means the file was refused. The bytes stay exactly as written, one error box
        // names the path, and the folder still holds only this file, so no temporary file was
        // made.
        EXPECT_EQ(firstinstall::ReplacePathsInFile(f.Wizard, f.App("tarvolin.ini")), 1);
        EXPECT_EQ(ReadFile(f.App("tarvolin.ini")), bytes);
        ASSERT_EQ(f.Ui.Boxes.size(), 1u);
        EXPECT_EQ(f.Ui.Boxes[0].Text, "Soubor \"" + f.App("tarvolin.ini") +
                                          "\" není prostý textový soubor (obsahuje nulový bajt), "
                                          "proto nebyl změněn.");
        EXPECT_EQ(f.Ui.Boxes[0].Caption, "Chyba (I/O)");
        EXPECT_EQ(f.Ui.Boxes[0].Flags, shell::MB_OK | shell::MB_ICONERROR);
        EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()).size(), 1u);
    }
}

// The new content replaces the real file behind a link; the link itself, the
// permission bits and the owner stay as they were.
TEST(FileRewrite, KeepsLinkPermissionsAndOwner) {
    WizardFixture f;
    // The real file lives in a subfolder, and the link in the installation folder points to it by
    // a relative target, which resolves against the link's own folder.
    const std::string real = f.Dir / "shared/real.ini";
    WriteFile(real, "p=c:\\tarvolin\\\n");
    ASSERT_EQ(symlink("shared/real.ini", f.App("tarvolin.ini").c_str()), 0);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // Changing the owner needs root, so the owner part is set up and checked only in that case;
    // otherwise only the mode is checked.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(real.c_str(), testsupport::kUnprivilegedId, testsupport::kUnprivilegedId),
                  0);
    }

    EXPECT_EQ(firstinstall::ReplacePathsInFile(f.Wizard, f.App("tarvolin.ini")), 0);
    EXPECT_TRUE(f.Ui.Boxes.empty());
    // The LF ending became CRLF and the default folder became AppDir, which shows that the write
    // went through the link to the real file.
    EXPECT_EQ(ReadFile(real), "p=" + f.State.AppDir + "\r\n");
    char link[256] = {};
    // readlink does not add a terminating NUL; the zeroed buffer and the size minus one keep room
    // for the terminator that EXPECT_STREQ needs.
    ASSERT_GT(readlink(f.App("tarvolin.ini").c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "shared/real.ini");
    // Nothing else in either folder: no temporary file was left over.
    EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()).size(), 3u);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid/setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, testsupport::kUnprivilegedId);
        EXPECT_EQ(st.st_gid, testsupport::kUnprivilegedId);
    }
}

// An installation that lies below one of the default folders: the folder
// inserted by the rewrite is never rewritten again, in the same run or later.
TEST(FileRewrite, AppDirHoldingADefaultFolderDoesNotCompound) {
    for (const std::string folder : {"c:\\tarvolin\\", "C:\\Tarvolin_Demo\\"}) {
        WizardFixture f;
        f.State.AppDir = f.Dir.Dir() + folder + "/";
        const std::string file = f.App("tarvolin.ini");
        WriteFile(file, "a=c:\\tarvolin\\data\\\nb=c:\\tarvolin_demo\\\n");
        // Only the matched prefix is replaced: "c:\tarvolin\data\" keeps "data\", and
        // "c:\tarvolin_demo\" becomes AppDir alone.
        const std::string expected =
            "a=" + f.State.AppDir + "data\\\r\nb=" + f.State.AppDir + "\r\n";
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(firstinstall::ReplacePathsInFile(f.Wizard, file), 0);
            EXPECT_EQ(ReadFile(file), expected) << folder << " run " << run;
        }
        EXPECT_TRUE(f.Ui.Boxes.empty());
    }
}

// Under umask 027, a file created with mode 0666 comes out as 0640, which the test expects. The
// old mask is restored right away so later tests are not affected.
TEST(AtomicWrite, CreatesAMissingFileWithTheUsualPermissions) {
    testsupport::TempDir dir;
    mode_t previous = umask(027);
    platform::WriteFileAtomically(dir / "new.txt", "abc");
    umask(previous);
    EXPECT_EQ(ReadFile(dir / "new.txt"), "abc");
    struct stat st {};
    ASSERT_EQ(stat((dir / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The listing holds only new.txt with its content, so no temporary file remains.
    EXPECT_EQ(testsupport::SnapshotTree(dir.Path()), std::vector<std::string>{"new.txt=abc"});
}

}  // namespace
