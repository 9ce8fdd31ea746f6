/*
 * Checks that shell::Backup and shell::CloseDown start the expected companion scripts through a
 * recording launcher, from the application folder, with the expected show flag. The fixture moves
 * the working folder elsewhere first, so a matching working folder shows the launcher was given
 * AppDir rather than inheriting the current folder. CloseDown is checked to start its two scripts
 * only in startup phase 0, with a pause between them during which no events run.
 */
#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "shell/backup.h"
#include "support/recording_desktop.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"

namespace {

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    // realpath resolves symbolic links in the temporary path so it compares equal to what the
    // launcher records, and the path is returned unchanged if resolution fails.
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

class BackupTest : public testing::Test {
protected:
    void SetUp() override {
        before_ = platform::GetCurrentDir();
        state_.AppDir = app_.Dir();
        platform::SetCurrentDir(elsewhere_.Path());
    }
    void TearDown() override { platform::SetCurrentDir(before_); }

    std::string before_;
    testsupport::TempDir app_;
    testsupport::TempDir elsewhere_;
    shell::WizardState state_;
    testsupport::RecordingDesktop ui_;
    testsupport::RecordingLauncher launcher_;
    // Declared after state_, ui_ and launcher_ so those members are already constructed when the
    // wizard takes its references to them.
    shell::Wizard wizard_{state_, ui_, launcher_};
};

TEST_F(BackupTest, StartsTheBackupScriptFromAppDirEachTimeAndNothingElse) {
    state_.Busy = 1;
    shell::Backup(wizard_);
    shell::Backup(wizard_);
    ASSERT_EQ(launcher_.Starts.size(), 2u);
    for (const auto& start : launcher_.Starts) {
        EXPECT_EQ(start.CommandLine, "wscript.exe tarvolin_backup.vbs");
        EXPECT_EQ(start.Show, platform::SW_SHOW);
        EXPECT_EQ(start.WorkingDir, RealPath(app_.Path()));
    }
    EXPECT_TRUE(ui_.StatusTexts.empty());
    // Busy is set to a nonzero value beforehand so that any reset or change by Backup would show.
    EXPECT_EQ(state_.Busy, 1);  // the backup leaves Busy alone
}

TEST_F(BackupTest, CloseDownStartsBothScriptsOnlyAfterAFirstInstall) {
    for (int phase : {1, 2}) {
        state_.StartupPhase = phase;
        shell::CloseDown(wizard_);
    }
    EXPECT_TRUE(launcher_.Starts.empty());
    EXPECT_EQ(ui_.SleptMs, 0);

    state_.StartupPhase = 0;
    int sleptBeforeSecond = -1;
    // Runs on each recorded start; at the second start it captures how long the fake desktop had
    // slept, which places the 150 ms pause between the two scripts.
    launcher_.OnStart = [&](const auto&) {
        if (launcher_.Starts.size() == 2) sleptBeforeSecond = ui_.SleptMs;
    };
    shell::CloseDown(wizard_);
    ASSERT_EQ(launcher_.CommandLines(),
              (std::vector<std::string>{"wscript.exe tarvolin_install_AfterStartUp.vbs",
                                        "wscript.exe tarvolin_install_CreateMenu.vbs 7"}));
    EXPECT_EQ(sleptBeforeSecond, 150);
    EXPECT_EQ(ui_.ProcessMessagesCalls, 0);  // the pause lets no events run
    EXPECT_EQ(launcher_.Starts[0].WorkingDir, RealPath(app_.Path()));
    EXPECT_EQ(launcher_.Starts[1].Show, platform::SW_SHOW);
}

}  // namespace
