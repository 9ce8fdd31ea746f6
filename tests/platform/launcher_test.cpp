/*
 * Runs the POSIX launcher against shell stubs written by WriteStubCompanion and checks, through
 * the lines the stubs append to a log, how a program is started. The command line is split into
 * arguments, the program runs in the current folder with standard input and output on /dev/null,
 * Start returns without leaving a child to reap, and a bare program name is found in the current
 * folder before PATH. A missing program or an empty command line starts nothing. LauncherTest
 * restores the working directory after each test because every test moves it.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/launcher.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

class LauncherTest : public testing::Test {
protected:
    void SetUp() override { before_ = platform::GetCurrentDir(); }
    void TearDown() override { platform::SetCurrentDir(before_); }
    std::string before_;
};

// The folder name contains a space, so the quoted argument has to reach the stub as one word.
TEST_F(LauncherTest, StartsProgramInCurrentFolderWithSplitArgumentsAndLeavesNoChild) {
    TempDir dir;
    ASSERT_TRUE(platform::CreateDirectory(dir / "my dir"));
    std::string log = dir / "log.txt";
    testsupport::WriteStubCompanion(dir / "my dir/Tarvolin.exe", log,
                                    "ls -l /proc/$$/fd/0 /proc/$$/fd/1 | sed 's/.*-> //' >> '" + log + "'");
    ASSERT_TRUE(platform::SetCurrentDir(dir / "my dir"));

    platform::PosixLauncher launcher;
    launcher.Start("Tarvolin.exe -reinst \"" + dir.Path() + "/my dir/install/tarvolin.sql\" \"illjcfymv\"",
                   platform::SW_SHOW);

    // Start returned without waiting for the program, and left no child to reap.
    int status = 0;
    // Returning -1 with ECHILD means the process has no children at all, whether running or
    // finished and not yet reaped.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    auto lines = testsupport::WaitForLogLines(log, 3);
    ASSERT_EQ(lines.size(), 3u);
    char real[4096];
    ASSERT_NE(realpath((dir / "my dir").c_str(), real), nullptr);
    // Brackets mark each argument: the quotes are gone and the path with a space stays whole.
    EXPECT_EQ(lines[0], std::string(real) + " [-reinst] [" + dir.Path() +
                            "/my dir/install/tarvolin.sql] [illjcfymv]");
    EXPECT_EQ(lines[1], "/dev/null");
    EXPECT_EQ(lines[2], "/dev/null");
}

TEST_F(LauncherTest, BareNameIsLookedUpInCurrentFolderBeforePath) {
    TempDir dir;
    std::string log = dir / "log.txt";
    ASSERT_TRUE(platform::CreateDirectory(dir / "bin"));
    ASSERT_TRUE(platform::CreateDirectory(dir / "app"));
    testsupport::WriteStubCompanion(dir / "bin/wscript.exe", log, "echo from-path >> '" + log + "'");
    testsupport::WriteStubCompanion(dir / "app/wscript.exe", log, "echo from-app >> '" + log + "'");
    std::string oldPath = getenv("PATH");
    // Prepends bin to PATH so that both stubs could be found.
    setenv("PATH", (dir.Path() + "/bin:" + oldPath).c_str(), 1);

    ASSERT_TRUE(platform::SetCurrentDir(dir / "app"));
    // A name found in the current folder resolves to a ./ path.
    EXPECT_EQ(platform::ResolveProgram("wscript.exe"), "./wscript.exe");
    platform::PosixLauncher().Start("wscript.exe tarvolin_backup.vbs", platform::SW_SHOW);
    // Two lines per run: the stub's own line, then its echo.
    auto lines = testsupport::WaitForLogLines(log, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "from-app");

    // Without one in the current folder, PATH is searched.
    ASSERT_TRUE(platform::SetCurrentDir(dir.Path()));
    EXPECT_EQ(platform::ResolveProgram("wscript.exe"), dir.Path() + "/bin/wscript.exe");
    platform::PosixLauncher().Start("wscript.exe x", platform::SW_HIDE);
    lines = testsupport::WaitForLogLines(log, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "from-path");
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(LauncherTest, MissingProgramIsIgnored) {
    TempDir dir;
    ASSERT_TRUE(platform::SetCurrentDir(dir.Path()));
    // An unresolvable name gives an empty string.
    EXPECT_EQ(platform::ResolveProgram("no-such-program-here"), "");
    platform::PosixLauncher().Start("no-such-program-here -x", platform::SW_SHOW);
    platform::PosixLauncher().Start("", platform::SW_SHOW);
    int status = 0;
    // Neither the missing program nor the empty command line left a child.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

}  // namespace
