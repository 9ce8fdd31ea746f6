/*
 * Exercises updates::GetInstalledVersion through a Wizard built on recording desktop and launcher
 * doubles. The fixture traces every message pump, sleep and program start in order, and its
 * OnStart hook notes whether an old answer file was still present at the start and then writes the
 * file the started program would write. Query moves the working directory to the root first, so
 * tests can see that the call leaves the application folder current. The executable's size chooses
 * the path: below 2583000 bytes a fixed version is returned, and from that size up the program is
 * started with -ver and its answer file is read.
 */
#include "updates/installed_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/launcher.h"
#include "support/recording_desktop.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"
#include "support/write_obstacles.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Expected error when the executable is absent or is a folder; the two trailing blanks are part of
// the text.
constexpr const char* kMissing = "Soubor \"Tarvolin.exe\" nelze nalézt.  ";

// A file of exactly size bytes (sparse, so large sizes cost nothing).
void WriteSizedFile(const std::string& path, off_t size) {
    WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

class InstalledVersionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDir_ = platform::GetCurrentDir();
        // Dir() ends in a slash, which is why the expected error text joins it straight to the
        // file name.
        state.AppDir = app.Dir();
        // One line per step, in order, to check the shape of the waits.
        ui.OnProcessMessages = [this] { trace.push_back("messages"); };
        ui.OnSleep = [this](int ms) { trace.push_back("sleep " + std::to_string(ms)); };
        // Checking for the stale file here proves that the old answer is deleted before the
        // program is asked.
        launcher.OnStart = [this](const testsupport::RecordingLauncher::StartRecord& start) {
            trace.push_back("start " + start.CommandLine);
            // A stale answer must be gone before the question is asked.
            if (testsupport::Exists(app / "tarvolin_verze.txt"))
                trace.push_back("stale file still there");
            // Clearing writesVersion mimics a program that writes no answer.
            if (writesVersion) WriteFile(app / "tarvolin_verze.txt", versionFile);
        };
    }
    void TearDown() override { platform::SetCurrentDir(previousDir_); }

    std::string Query() {
        platform::SetCurrentDir("/");
        return updates::GetInstalledVersion(wizard);
    }

    testsupport::TempDir app;
    shell::WizardState state;
    testsupport::RecordingDesktop ui;
    testsupport::RecordingLauncher launcher;
    // Declared after state, ui and launcher, so those members are already constructed when the
    // wizard gets them.
    shell::Wizard wizard{state, ui, launcher};
    std::vector<std::string> trace;
    bool writesVersion = true;
    std::string versionFile = "2.1\r\n";

  private:
    std::string previousDir_;
};

TEST_F(InstalledVersionTest, OldBuildsAnswerWithoutAskingNewOnesAreAsked) {
    // One byte under the limit: the fixed version is returned with no waits and no start, yet the
    // stale file is still deleted.
    WriteSizedFile(app / "Tarvolin.exe", 2582999);
    WriteFile(app / "tarvolin_verze.txt", "9.9");
    EXPECT_EQ(Query(), "0.18");
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(launcher.Starts.empty());
    EXPECT_FALSE(testsupport::Exists(app / "tarvolin_verze.txt"));
    EXPECT_EQ(platform::GetCurrentDir(), app.Path());

    // Exactly at the limit the program is asked.
    WriteSizedFile(app / "Tarvolin.exe", 2583000);
    WriteFile(app / "tarvolin_verze.txt", "9.9");
    EXPECT_EQ(Query(), "2.1");
    ASSERT_EQ(launcher.Starts.size(), 1u);
    EXPECT_EQ(launcher.Starts[0].CommandLine, "Tarvolin.exe -ver");
    EXPECT_EQ(launcher.Starts[0].Show, platform::SW_HIDE);
    // The program runs in the application folder, given without its trailing slash.
    EXPECT_EQ(launcher.Starts[0].WorkingDir, app.Path());
    std::vector<std::string> expected;
    // The expected trace is 10 pumps with 100 ms sleeps before the start, one pump right after it,
    // then 30 more: 40 sleeps, or 4000 ms in all.
    for (int i = 0; i < 10; ++i) expected.insert(expected.end(), {"messages", "sleep 100"});
    expected.insert(expected.end(), {"start Tarvolin.exe -ver", "messages"});
    for (int i = 0; i < 30; ++i) expected.insert(expected.end(), {"messages", "sleep 100"});
    EXPECT_EQ(trace, expected);
    // The file written by this query stays for the next one to delete.
    EXPECT_EQ(ReadFile(app / "tarvolin_verze.txt"), "2.1\r\n");
}

TEST_F(InstalledVersionTest, VersionFileContents) {
    WriteSizedFile(app / "Tarvolin.exe", 3000000);
    // The answer is trimmed of blanks and control bytes at both ends, inner breaks become CR LF,
    // and an empty file gives an empty version instead of an error.
    const std::pair<std::string, std::string> cases[] = {
        {"2.1\r\n", "2.1"},
        {"  2.1 \t", "2.1"},
        {"\r\n\t 0.19\n\n", "0.19"},
        {"2.1\n3.0\r\n", "2.1\r\n3.0"},
        {" 1\r2 \n", "1\r\n2"},
        {"", ""},
        {" \r\n\t", ""},
        {std::string("\0012.5\x1f", 5), "2.5"},
    };
    for (const auto& [file, version] : cases) {
        // The OnStart hook writes this content again for each query.
        versionFile = file;
        EXPECT_EQ(Query(), version) << file;
    }
}

TEST_F(InstalledVersionTest, FailuresDeleteTheStaleFileAndLeaveAppDirCurrent) {
    struct Case {
        const char* name;
        bool executable;  // else missing
        bool asFolder;    // "Tarvolin.exe" is a folder
        bool writes;      // the started program writes its version file
        std::string message;
    };
    // With a real executable that writes nothing, the read error names the full path of the answer
    // file.
    const Case cases[] = {
        {"missing", false, false, false, kMissing},
        {"folder", false, true, false, kMissing},
        {"writes nothing", true, false, false,
         "Cannot open file \"" + app.Dir() + "tarvolin_verze.txt\". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left under the executable's name.
        testsupport::RemoveTree(app / "Tarvolin.exe");
        if (c.executable) WriteSizedFile(app / "Tarvolin.exe", 2583000);
        if (c.asFolder) {
            ASSERT_EQ(mkdir((app / "Tarvolin.exe").c_str(), 0755), 0);
        }
        // A stale answer is planted before each case, so each case shows its own deletion.
        WriteFile(app / "tarvolin_verze.txt", "0.99");
        writesVersion = c.writes;
        launcher.Starts.clear();
        try {
            Query();
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Every failure still deletes the stale file and leaves the application folder current.
        EXPECT_FALSE(testsupport::Exists(app / "tarvolin_verze.txt"));
        EXPECT_EQ(platform::GetCurrentDir(), app.Path());
        // The program is started only when the executable exists as a file.
        EXPECT_EQ(launcher.Starts.size(), c.executable ? 1u : 0u);
    }
}

// Root reads every file, so the query runs in a child process that has
// dropped to an unprivileged user.
TEST_F(InstalledVersionTest, UnreadableExecutable) {
    WriteSizedFile(app / "Tarvolin.exe", 3000000);
    WriteFile(app / "tarvolin_verze.txt", "stale");
    // Gives the folder to the unprivileged user, so that user can still delete the stale file.
    testsupport::HandOverToUnprivilegedUser(app.Path());
    // Mode 0 makes the executable unreadable even though its size is above the limit.
    ASSERT_EQ(chmod((app / "Tarvolin.exe").c_str(), 0), 0);
    auto outcome = testsupport::RunAsUnprivilegedUser([this] {
        std::string result;
        try {
            result = "answer " + Query();
        } catch (const std::exception& e) {
            result = e.what();
        }
        result += launcher.Starts.empty() ? " | nothing started" : " | started";
        result +=
            testsupport::Exists(app / "tarvolin_verze.txt") ? " | stale kept" : " | stale gone";
        return result;
    });
    // Skips when the child cannot drop to an unprivileged user.
    if (outcome.Refused) GTEST_SKIP() << outcome.Output;
    // Opening the executable fails before anything is started, and the stale file is still
    // removed.
    EXPECT_EQ(outcome.Output,
              "Soubor \"Tarvolin.exe\" nelze otevřít.   | nothing started | stale gone");
}

// The whole road with a real program: a script named Tarvolin.exe, padded
// past the old-build size behind its exit, started by the real launcher and
// given the real waits.
TEST_F(InstalledVersionTest, AsksARealProgram) {
    const std::string log = app / "stub.log";
    testsupport::WriteStubCompanion(
        app / "Tarvolin.exe", log,
        "[ \"$1\" = -ver ] && printf ' 3.07\\r\\n' > tarvolin_verze.txt\n"
        "exit 0");
    std::string script = ReadFile(app / "Tarvolin.exe");
    script += "# " + std::string(2583000, 'x') + "\n";
    WriteFile(app / "Tarvolin.exe", script);
    WriteFile(app / "tarvolin_verze.txt", "stale");
    // Confirms that the padding pushed the script to the limit or past it.
    ASSERT_GT(platform::FileSize(app / "Tarvolin.exe"), 2582999);

    platform::PosixLauncher realLauncher;
    shell::Wizard real{state, ui, realLauncher};
    // Real sleeps, so the measured time covers the waits.
    ui.OnSleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    platform::SetCurrentDir("/");
    auto begin = std::chrono::steady_clock::now();
    // Called directly instead of through Query, because the real wizard is a local object and not
    // the fixture's member.
    std::string version = updates::GetInstalledVersion(real);
    auto elapsed = std::chrono::steady_clock::now() - begin;

    // The stub writes " 3.07" followed by CR LF, and trimming leaves "3.07".
    EXPECT_EQ(version, "3.07");
    // The stub's log line shows it ran in the application folder with the single argument -ver.
    EXPECT_EQ(testsupport::WaitForLogLines(log, 1),
              (std::vector<std::string>{app.Path() + " [-ver]"}));
    // 40 sleeps of 100 ms each, matching the trace shape checked above.
    EXPECT_EQ(ui.SleptMs, 4000);
    EXPECT_GE(elapsed, std::chrono::milliseconds(4000));
}

}  // namespace
