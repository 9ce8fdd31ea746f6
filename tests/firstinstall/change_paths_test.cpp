/*
 * Tests the first-install path rewrite and the database script rewrite against real files in a
 * fixture folder. Each test writes its input files and runs the operation through the fixture's
 * wizard. It then checks the file contents, the status texts and message boxes that the fake
 * window recorded, the Busy flag and a snapshot of the folder tree. Failures are caused with the
 * immutable flag, with permission bits in a child run as an unprivileged user, and with a tiny
 * disk. A test skips when its environment refuses any of these.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <sstream>

#include "firstinstall/path_rewrite.h"
#include "firstinstall_fixture.h"
#include "support/write_obstacles.h"

namespace {

using firstinstall_test::WizardFixture;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The operation's boxes come in this order, and FailureCase numbers index this list starting at 1.
const std::vector<std::string> kNineFiles = {"tarvolin.ini",
                                             "tarvolin2.ini",
                                             "tarvolin3.ini",
                                             "tarvolin4.ini",
                                             "tarvolin5.ini",
                                             "tarvolin6.ini",
                                             "tarvolin7.ini",
                                             "backup-ORACLE/createdb.sql",
                                             "backup-ORACLE/initXE.ora"};

const char* const kWorking = "Změna cest, prosím čekejte...";
const char* const kSucceeded = "Změna cest v inicializačních souborech proběhla úspěšně.";
const char* const kFailed = "Chyba. Změna cest nebyla úspěšná.";

// Every file names the default folders; Rewritten() is what it must become.
std::string Original(const std::string& name) {
    // The input uses LF endings, lower and upper case default folders and no final newline, so
    // Rewritten also shows CRLF endings, case-blind matching and an added last line end.
    return "; " + name + "\nPath=c:\\tarvolin\\data\\\nDemo=C:\\TARVOLIN_DEMO\\";
}

std::string Rewritten(const WizardFixture& f, const std::string& name) {
    // For example, with AppDir "/tmp/a/" the Path line becomes "Path=/tmp/a/data\" and the Demo
    // line becomes "Demo=/tmp/a/".
    return "; " + name + "\r\nPath=" + f.State.AppDir + "data\\\r\nDemo=" + f.State.AppDir + "\r\n";
}

void WriteNine(const WizardFixture& f) {
    for (const auto& name : kNineFiles) WriteFile(f.App(name), Original(name));
}

// Busy as seen while each box was open.
void RecordBusyDuringBoxes(WizardFixture& f, std::vector<int>& busy) {
    // Busy is read inside the box callback, so it records the flag while the operation is still
    // running rather than after it returns.
    f.Ui.OnMessageBox = [&f, &busy](const auto&) { busy.push_back(f.State.Busy); };
}

TEST(ChangePaths, AllFilesMissingIsASuccessWithoutBoxes) {
    WizardFixture f;
    firstinstall::ChangePaths(f.Wizard);
    EXPECT_EQ(f.Ui.StatusTexts, (std::vector<std::string>{kWorking, kSucceeded}));
    EXPECT_TRUE(f.Ui.Boxes.empty());
    EXPECT_EQ(f.State.Busy, 0);
    // A missing file is skipped and nothing is created in its place.
    EXPECT_TRUE(testsupport::SnapshotTree(f.Dir.Path()).empty());
}

TEST(ChangePaths, RewritesAllNineFilesAndNothingElse) {
    WizardFixture f;
    WriteNine(f);
    // A tenth ini file and a batch file that hold the default names show that only the nine listed
    // files are touched.
    WriteFile(f.App("tarvolin8.ini"), "x=c:\\tarvolin\\\n");
    WriteFile(f.App("backup-MSSQL/backup.bat"), "set DBNAME=tarvolin_demo\n");
    firstinstall::ChangePaths(f.Wizard);
    for (const auto& name : kNineFiles)
        EXPECT_EQ(ReadFile(f.App(name)), Rewritten(f, name)) << name;
    EXPECT_EQ(ReadFile(f.App("tarvolin8.ini")), "x=c:\\tarvolin\\\n");
    EXPECT_EQ(ReadFile(f.App("backup-MSSQL/backup.bat")), "set DBNAME=tarvolin_demo\n");
    EXPECT_EQ(f.Ui.StatusTexts, (std::vector<std::string>{kWorking, kSucceeded}));
    EXPECT_TRUE(f.Ui.Boxes.empty());
    EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()).size(),
              kNineFiles.size() + 4);  // 2 folders, 2 others
}

struct FailureCase {
    const char* Name;
    std::set<int> Unwritable;  // numbers 1 to 9 in the list
    bool ErrorStatus;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class ChangePathsFailure : public testing::TestWithParam<FailureCase> {};

// The files are made immutable: writing fails even for root. Each failing
// file shows its box, stays byte for byte as it was, and the rest are still
// rewritten; only files 1 to 7 decide the outcome.
TEST_P(ChangePathsFailure, ShowsBoxesKeepsFilesAndGoesOn) {
    const FailureCase& c = GetParam();
    WizardFixture f;
    WriteNine(f);
    std::vector<std::unique_ptr<testsupport::ImmutableFile>> locks;
    for (int number : c.Unwritable) {
        locks.push_back(
            std::make_unique<testsupport::ImmutableFile>(f.App(kNineFiles[number - 1])));
        // Each lock is checked as it is made, so a file system without the immutable flag skips
        // the test instead of failing it.
        if (!locks.back()->Applied()) GTEST_SKIP() << "the file system refuses the immutable flag";
    }
    std::vector<int> busy;
    RecordBusyDuringBoxes(f, busy);

    firstinstall::ChangePaths(f.Wizard);

    std::vector<std::string> expectedBoxes;
    for (int number = 1; number <= 9; ++number) {
        const std::string& name = kNineFiles[number - 1];
        if (c.Unwritable.count(number) != 0) {
            // The immutable flag makes the write fail with EPERM, whose system message ends the
            // box text.
            expectedBoxes.push_back("Cannot create file \"" + f.App(name) +
                                    "\". Operation not permitted");
            EXPECT_EQ(ReadFile(f.App(name)), Original(name)) << name;
        } else {
            EXPECT_EQ(ReadFile(f.App(name)), Rewritten(f, name)) << name;
        }
    }
    EXPECT_EQ(f.BoxTexts(), expectedBoxes);
    for (const auto& box : f.Ui.Boxes) {
        EXPECT_EQ(box.Caption, "Chyba (I/O)");
        EXPECT_EQ(box.Flags, shell::MB_OK | shell::MB_ICONERROR);
    }
    // There is one entry per box and each is 1, so Busy stays set while every box is open.
    EXPECT_EQ(busy, std::vector<int>(expectedBoxes.size(), 1));
    EXPECT_EQ(f.Ui.StatusTexts,
              (std::vector<std::string>{kWorking, c.ErrorStatus ? kFailed : kSucceeded}));
    EXPECT_EQ(f.State.Busy, 0);
    EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()).size(),
              kNineFiles.size() + 1);  // no temp files
}

// The cases show that only files 1 to 7 set the final status: file 9 alone, or files 8 and 9,
// still end in success, while files 3 and 8 together end in failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangePathsFailure,
    testing::Values(FailureCase{"ThirdFile", {3}, true}, FailureCase{"FirstFile", {1}, true},
                    FailureCase{"SeventhFile", {7}, true}, FailureCase{"OnlyInitXeOra", {9}, false},
                    FailureCase{"BothOracleFiles", {8, 9}, false},
                    FailureCase{"ThirdAndOracle", {3, 8}, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

// Lines of what a child saw: each box text, then the final status.
std::string Describe(const WizardFixture& f) {
    std::ostringstream out;
    for (const auto& box : f.Ui.Boxes) out << "box " << box.Caption << ": " << box.Text << "\n";
    out << "status: " << f.Ui.LastStatus() << "\n";
    return out.str();
}

// An ordinary user meets the permission bits: a read-only file in a writable
// folder (which a rename could replace, but must not), an unreadable file,
// and a writable file in a read-only folder (no room for a temporary file).
TEST(ChangePaths, UnprivilegedUserMeetsPermissions) {
    WizardFixture f;
    WriteNine(f);
    testsupport::HandOverToUnprivilegedUser(f.Dir.Path());
    // Mode 0444 makes the file readable but not writable. The box must say "Cannot create file",
    // and the mode check below proves the file was not replaced by a rename.
    ASSERT_EQ(chmod(f.App("tarvolin3.ini").c_str(), 0444), 0);
    // Mode 0200 makes the file write-only, so reading fails first and the box says "Cannot open
    // file".
    ASSERT_EQ(chmod(f.App("tarvolin4.ini").c_str(), 0200), 0);
    // Mode 0555 on the folder leaves both files inside writable but allows no new file beside
    // them, so both fail with "Cannot create file".
    ASSERT_EQ(chmod(f.App("backup-ORACLE").c_str(), 0555), 0);

    testsupport::ChildOutcome outcome = testsupport::RunAsUnprivilegedUser([&f] {
        firstinstall::ChangePaths(f.Wizard);
        return Describe(f);
    });
    // Refused means the environment cannot run the child as that user, and the child's output is
    // shown as the reason for the skip.
    if (outcome.Refused) GTEST_SKIP() << outcome.Output;

    EXPECT_EQ(outcome.Output, "box Chyba (I/O): Cannot create file \"" + f.App("tarvolin3.ini") +
                                  "\". Permission denied\n"
                                  "box Chyba (I/O): Cannot open file \"" +
                                  f.App("tarvolin4.ini") +
                                  "\". Permission denied\n"
                                  "box Chyba (I/O): Cannot create file \"" +
                                  f.App("backup-ORACLE/createdb.sql") +
                                  "\". Permission denied\n"
                                  "box Chyba (I/O): Cannot create file \"" +
                                  f.App("backup-ORACLE/initXE.ora") +
                                  "\". Permission denied\n"
                                  "status: " +
                                  kFailed + "\n");
    for (const char* kept : {"tarvolin3.ini", "tarvolin4.ini", "backup-ORACLE/createdb.sql",
                             "backup-ORACLE/initXE.ora"}) {
        EXPECT_EQ(ReadFile(f.App(kept)), Original(kept)) << kept;
    }
    // The untouched files are still rewritten, including those that come after a failing one.
    for (const char* done : {"tarvolin.ini", "tarvolin2.ini", "tarvolin5.ini", "tarvolin7.ini"}) {
        EXPECT_EQ(ReadFile(f.App(done)), Rewritten(f, done)) << done;
    }
    struct stat st {};
    ASSERT_EQ(stat(f.App("tarvolin3.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // The tree holds the nine files and the one folder, so no temporary file was left behind.
    EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()).size(), kNineFiles.size() + 1);
}

// The disk fills up while the new content is written: the old file is whole
// and no temporary file is left behind.
TEST(ChangePaths, DiskFullDuringWriteKeepsTheOldFile) {
    WizardFixture f;
    // A 64 KiB disk holds the 40 KB file once, not twice.
    std::string original;
    // Each line carries the running length, so every line differs and each still names a default
    // folder to rewrite.
    while (original.size() < 40000)
        original += "Path=c:\\tarvolin\\data\\" + std::to_string(original.size()) + "\r\n";

    testsupport::ChildOutcome outcome =
        testsupport::RunOnSmallDisk(f.Dir.Path(), 64 * 1024, [&f, &original] {
            WriteFile(f.App("tarvolin.ini"), original);
            WriteFile(f.App("tarvolin2.ini"), "x=c:\\tarvolin\\\n");
            // Checks the setup itself: the whole original must fit on the small disk before the
            // operation runs, otherwise the test would prove nothing.
            const bool written = ReadFile(f.App("tarvolin.ini")) == original;
            firstinstall::ChangePaths(f.Wizard);
            std::ostringstream out;
            out << Describe(f) << "first written: " << written
                << "\nfirst kept: " << (ReadFile(f.App("tarvolin.ini")) == original)
                << "\nsecond: " << ReadFile(f.App("tarvolin2.ini")) << "\nentries:";
            for (const auto& entry : testsupport::SnapshotTree(f.Dir.Path())) {
                // Only each entry's name is printed, cut at the '=' that separates a snapshot
                // entry's path from its content.
                out << " " << entry.substr(0, entry.find('='));
            }
            return out.str();
        });
    if (outcome.Refused) GTEST_SKIP() << outcome.Output;

    // The failing file keeps its full old text, the second file is still rewritten, and the
    // entries show that no temporary file remained.
    EXPECT_EQ(outcome.Output, "box Chyba (I/O): Cannot create file \"" + f.App("tarvolin.ini") +
                                  "\". No space left on device\n"
                                  "status: " +
                                  kFailed + "\nfirst written: 1\nfirst kept: 1\nsecond: x=" +
                                  f.State.AppDir + "\r\n\nentries: tarvolin.ini tarvolin2.ini");
}

TEST(MssqlScripts, NameTheDatabaseInAllThree) {
    WizardFixture f;
    // The three scripts differ in the case of the line, its ending and a trailing digit. The
    // expected results show the name matched regardless of case, the variable written in upper
    // case, the suffix after the name kept and every line ended in CRLF.
    WriteFile(f.App("backup-MSSQL/backup.bat"), "set DBNAME=tarvolin_demo\nbackup %DBNAME%\n");
    WriteFile(f.App("backup-MSSQL/attach.bat"), "SET dbname=Tarvolin_Demo\r\n");
    WriteFile(f.App("backup-MSSQL/detach.bat"), "set DBNAME=tarvolin_demo2");
    firstinstall::RewriteMssqlScripts(f.Wizard);
    EXPECT_EQ(ReadFile(f.App("backup-MSSQL/backup.bat")),
              "set DBNAME=tarvolin\r\nbackup %DBNAME%\r\n");
    EXPECT_EQ(ReadFile(f.App("backup-MSSQL/attach.bat")), "SET DBNAME=tarvolin\r\n");
    EXPECT_EQ(ReadFile(f.App("backup-MSSQL/detach.bat")), "set DBNAME=tarvolin2\r\n");
    EXPECT_TRUE(f.Ui.Boxes.empty());
    // The script rewrite sets no status text of its own.
    EXPECT_TRUE(f.Ui.StatusTexts.empty());
}

TEST(MssqlScripts, OnlyAttachPresentIsRewrittenWithoutBoxes) {
    WizardFixture f;
    WriteFile(f.App("backup-MSSQL/attach.bat"), "set DBNAME=tarvolin_demo\n");
    firstinstall::RewriteMssqlScripts(f.Wizard);
    // Missing scripts are neither created nor reported, so the tree holds only the folder and the
    // one script.
    EXPECT_EQ(testsupport::SnapshotTree(f.Dir.Path()),
              (std::vector<std::string>{"backup-MSSQL/",
                                        "backup-MSSQL/attach.bat=set DBNAME=tarvolin\r\n"}));
    EXPECT_TRUE(f.Ui.Boxes.empty());
}

TEST(MssqlScripts, UnwritableBackupShowsOneBoxAndTheOthersAreStillDone) {
    WizardFixture f;
    for (const char* name : {"backup.bat", "attach.bat", "detach.bat"}) {
        WriteFile(f.App(std::string("backup-MSSQL/") + name), "set DBNAME=tarvolin_demo\n");
    }
    testsupport::ImmutableFile lock(f.App("backup-MSSQL/backup.bat"));
    if (!lock.Applied()) GTEST_SKIP() << "the file system refuses the immutable flag";
    // Unlike ChangePaths, which ends with Busy at 0, the script rewrite must leave the caller's
    // value unchanged.
    f.State.Busy = 1;  // whatever the caller has set stays
    firstinstall::RewriteMssqlScripts(f.Wizard);
    // ASSERT stops the test before Boxes[0] is read if the count is wrong.
    ASSERT_EQ(f.Ui.Boxes.size(), 1u);
    EXPECT_EQ(f.Ui.Boxes[0].Text, "Cannot create file \"" + f.App("backup-MSSQL/backup.bat") +
                                      "\". Operation not permitted");
    EXPECT_EQ(f.Ui.Boxes[0].Caption, "Chyba (I/O)");
    EXPECT_EQ(f.Ui.Boxes[0].Flags, shell::MB_OK | shell::MB_ICONERROR);
    EXPECT_EQ(ReadFile(f.App("backup-MSSQL/backup.bat")), "set DBNAME=tarvolin_demo\n");
    EXPECT_EQ(ReadFile(f.App("backup-MSSQL/attach.bat")), "set DBNAME=tarvolin\r\n");
    EXPECT_EQ(ReadFile(f.App("backup-MSSQL/detach.bat")), "set DBNAME=tarvolin\r\n");
    EXPECT_TRUE(f.Ui.StatusTexts.empty());
    EXPECT_EQ(f.State.Busy, 1);
}

}  // namespace
