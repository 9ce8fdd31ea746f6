/*
 * Drives shell::HandleCommandLine and shell::RunFirstInstall with fake controls, a recording
 * desktop and a recording launcher, checking which buttons are pressed or left enabled, which
 * state fields change and what is launched. A table of switches shows that only exact, lower-case
 * forms of the first argument choose a mode. The FirstInstall fixture prepares the install batch
 * and three backup-MSSQL batch files, and its selection window stores a database code and help
 * file as it closes. Those tests then follow the sequence: open the help document and wait,
 * rewrite the batch files, and start the install batch.
 */
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "shell/command_line_modes.h"
#include "support/recording_desktop.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"

namespace {

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

// Records what the modes do to the window's buttons and modal windows.
struct FakeControls : shell::ModeControls {
    // Every tracked button starts enabled, so a button that ends up disabled shows the mode turned
    // it off.
    std::map<int, bool> Enabled{{1, true}, {2, true}, {3, true}, {4, true}, {7, true}};
    std::vector<int> Presses;
    int DbSystemWindowShown = 0;
    int HelpWindowShown = 0;
    std::function<void()> OnDbSystemWindow;
    bool ClosedDuringDbSystemWindow = false;

    void SetButtonEnabled(int button, bool enabled) override { Enabled[button] = enabled; }
    void PressButton(int button) override { Presses.push_back(button); }
    bool ShowDbSystemWindow() override {
        ++DbSystemWindowShown;
        if (OnDbSystemWindow) OnDbSystemWindow();
        // Returning false reports that the wizard was closed while the selection window was open.
        return !ClosedDuringDbSystemWindow;
    }
    void ShowHelpWindow() override { ++HelpWindowShown; }
};

class CommandLineModes : public testing::Test {
protected:
    void SetUp() override {
        before_ = platform::GetCurrentDir();
        state_.AppDir = app_.Dir();
        state_.StartupPhase = 2;
        state_.BrowserCommand = "browser";
    }
    void TearDown() override { platform::SetCurrentDir(before_); }

    std::string before_;
    testsupport::TempDir app_;
    shell::WizardState state_;
    testsupport::RecordingDesktop ui_;
    testsupport::RecordingLauncher launcher_;
    shell::Wizard wizard_{state_, ui_, launcher_};
    FakeControls controls_;
};

struct ModeCase {
    std::vector<std::string> args;
    std::vector<int> presses;
    std::vector<int> enabledAfter;  // buttons enabled afterwards
    int startupPhase;
    int trayMode;
    bool helpShownAndClosed;
};

// Lets gtest name each parameter by its first argument in failure output.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << "\"" << c.args[0] << "\""; }

class ModeTable : public CommandLineModes, public testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTable, FirstArgumentChoosesTheMode) {
    const ModeCase& c = GetParam();
    shell::HandleCommandLine(wizard_, controls_, c.args);

    EXPECT_EQ(controls_.Presses, c.presses);
    for (auto [button, enabled] : controls_.Enabled) {
        // Each tracked button must be enabled exactly when it appears in enabledAfter; any other
        // button must have been disabled.
        bool expected = std::find(c.enabledAfter.begin(), c.enabledAfter.end(), button) != c.enabledAfter.end();
        EXPECT_EQ(enabled, expected) << "Button" << button;
    }
    EXPECT_EQ(state_.StartupPhase, c.startupPhase);
    EXPECT_EQ(state_.TrayMode, c.trayMode);
    ASSERT_FALSE(ui_.StatusTexts.empty());
    // Even unrecognised switches, including an empty one, put up the status text naming the first
    // argument.
    EXPECT_EQ(ui_.StatusTexts.front(), "Prosím čekejte. Spuštěn parametr " + c.args[0]);
    EXPECT_EQ(controls_.HelpWindowShown, c.helpShownAndClosed ? 1 : 0);
    EXPECT_EQ(ui_.Closed, c.helpShownAndClosed);
    EXPECT_EQ(ui_.MainWindowVisible, !c.helpShownAndClosed);
    EXPECT_EQ(controls_.DbSystemWindowShown, 0);
}

// The last four cases show that case, a "/" prefix for install, an empty argument and a trailing
// blank each choose no mode, and that only the first argument counts.
INSTANTIATE_TEST_SUITE_P(
    Switches, ModeTable,
    testing::Values(ModeCase{{"-install"}, {2, 3}, {}, 0, 0, false},  // no install batch here
                    ModeCase{{"-backup"}, {4}, {}, 2, 0, false},
                    ModeCase{{"-download"}, {7}, {7, 4, 1}, 2, 1, false},
                    ModeCase{{"-?"}, {}, {}, 2, 0, true},
                    ModeCase{{"-help"}, {}, {}, 2, 0, true},
                    ModeCase{{"/?"}, {}, {}, 2, 0, true},
                    ModeCase{{"/help"}, {}, {}, 2, 0, true},
                    ModeCase{{"-INSTALL"}, {}, {}, 2, 0, false},
                    ModeCase{{"/install"}, {}, {}, 2, 0, false},
                    ModeCase{{""}, {}, {}, 2, 0, false},
                    ModeCase{{"-backup", "-install"}, {4}, {}, 2, 0, false},
                    ModeCase{{"-help "}, {}, {}, 2, 0, false}));

class FirstInstall : public CommandLineModes {
protected:
    void SetUp() override {
        CommandLineModes::SetUp();
        // The batch files keep their relative paths under app_, and the fixture later sets the
        // working folder to "/", so finding them requires going through AppDir.
        testsupport::WriteFile(app_ / "tarvolin_install.bat", "@echo off\r\n");
        for (const char* name : {"backup", "attach", "detach"}) {
            testsupport::WriteFile(app_ / ("backup-MSSQL/" + std::string(name) + ".bat"),
                                   "set DBNAME=tarvolin_demo\n");
        }
        // The selection window stores its choice as it closes.
        controls_.OnDbSystemWindow = [this] {
            state_.DbSystemCode = code_;
            state_.DbHelpFile = helpFile_;
        };
        platform::SetCurrentDir("/");
    }
    std::string code_ = "1";
    std::string helpFile_ = "jet40.pdf";
};

TEST_F(FirstInstall, OpensTheHelpDocumentWaitsRewritesTheBatchFilesAndStartsTheBatch) {
    testsupport::WriteFile(app_ / "help/firebird20.pdf", "%PDF");
    code_ = "5";
    helpFile_ = "firebird20.pdf";
    state_.ShownHelpFiles = "oracle10g.pdf;";
    std::string cwdAtBatch;
    // Captures the working folder of the last start, which is the install batch.
    launcher_.OnStart = [&](const auto& start) { cwdAtBatch = start.WorkingDir; };

    shell::HandleCommandLine(wizard_, controls_, {"-install"});

    EXPECT_EQ(controls_.Presses, std::vector<int>{2});
    EXPECT_EQ(controls_.DbSystemWindowShown, 1);
    EXPECT_EQ(state_.StartupPhase, 0);
    EXPECT_EQ(launcher_.CommandLines(),
              (std::vector<std::string>{"browser \"" + app_.Dir() + "help/firebird20.pdf\"",
                                        "tarvolin_install.bat 5"}));
    EXPECT_EQ(launcher_.Starts[0].Show, platform::SW_SHOW);
    EXPECT_EQ(launcher_.Starts[1].Show, platform::SW_SHOW);
    EXPECT_EQ(cwdAtBatch, RealPath(app_.Path()));
    EXPECT_EQ(ui_.SleptMs, 5000);
    // 5000 ms of waiting spread over 50 message-processing calls, so the window stays responsive
    // while the document opens.
    EXPECT_EQ(ui_.ProcessMessagesCalls, 50);
    EXPECT_EQ(state_.ShownHelpFiles, "oracle10g.pdf;");  // opening here does not record it
    EXPECT_EQ(ui_.StatusTexts,
              (std::vector<std::string>{"Prosím čekejte. Spuštěn parametr -install", "Čekejte prosím...",
                                        "Byl spuštěn \"tarvolin_install.bat\", který se postará o zbytek instalace."}));
    for (const char* name : {"backup", "attach", "detach"}) {
        EXPECT_EQ(testsupport::ReadFile(app_ / ("backup-MSSQL/" + std::string(name) + ".bat")),
                  "set DBNAME=tarvolin\r\n");
    }
}

// A document already listed in the semicolon-separated ShownHelpFiles, or one missing from help/,
// is not opened and causes no wait.
TEST_F(FirstInstall, NoBrowserAndNoWaitWhenTheDocumentWasShownOrIsMissing) {
    testsupport::WriteFile(app_ / "help/jet40.pdf", "%PDF");
    state_.ShownHelpFiles = "oracle10g.pdf;jet40.pdf;";
    shell::HandleCommandLine(wizard_, controls_, {"-install"});
    EXPECT_EQ(launcher_.CommandLines(), std::vector<std::string>{"tarvolin_install.bat 1"});
    EXPECT_EQ(ui_.SleptMs, 0);

    launcher_.Starts.clear();
    state_.ShownHelpFiles.clear();
    helpFile_ = "sql2005.pdf";  // not in help/
    code_ = "2";
    // Called directly, RunFirstInstall runs the same sequence as the -install switch without the
    // mode parsing.
    shell::RunFirstInstall(wizard_, controls_);
    EXPECT_EQ(launcher_.CommandLines(), std::vector<std::string>{"tarvolin_install.bat 2"});
    EXPECT_EQ(ui_.SleptMs, 0);
}

TEST_F(FirstInstall, ClosingTheWizardDuringTheSelectionEndsTheSequence) {
    testsupport::WriteFile(app_ / "help/jet40.pdf", "%PDF");
    controls_.ClosedDuringDbSystemWindow = true;
    shell::HandleCommandLine(wizard_, controls_, {"-install"});
    EXPECT_EQ(controls_.DbSystemWindowShown, 1);
    EXPECT_TRUE(launcher_.Starts.empty());
    // Closing during the selection stops everything, including the batch file rewrite.
    EXPECT_EQ(testsupport::ReadFile(app_ / "backup-MSSQL/backup.bat"), "set DBNAME=tarvolin_demo\n");
}

TEST_F(FirstInstall, AFailedBatchFileRewriteDoesNotStopTheSequence) {
    platform::DeleteFile(app_ / "backup-MSSQL/backup.bat");
    // A folder in place of backup.bat is skipped silently; only the NUL byte in attach.bat raises
    // the single error box checked below.
    ASSERT_TRUE(platform::CreateDirectory(app_ / "backup-MSSQL/backup.bat"));  // a folder: skipped
    testsupport::WriteFile(app_ / "backup-MSSQL/attach.bat", std::string("a\0b", 3));  // refused
    shell::HandleCommandLine(wizard_, controls_, {"-install"});
    ASSERT_EQ(ui_.Boxes.size(), 1u);
    EXPECT_EQ(ui_.Boxes[0].Caption, "Chyba (I/O)");
    EXPECT_EQ(testsupport::ReadFile(app_ / "backup-MSSQL/detach.bat"), "set DBNAME=tarvolin\r\n");
    // The remaining file is still rewritten and the batch still started after the error.
    EXPECT_EQ(launcher_.CommandLines(), std::vector<std::string>{"tarvolin_install.bat 1"});
}

}  // namespace
