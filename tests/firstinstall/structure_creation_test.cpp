#include "firstinstall/structure_creation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "firstinstall_fixture.h"
#include "platform/files.h"

namespace {

using firstinstall_test::WizardFixture;

const char* const kStarted = "Dokončeno. Tvroba datové struktury byla spuštěna.";

std::string RealDir(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real != nullptr ? real : "";
    std::free(real);
    return result;
}

// Nothing named "Tarvolin.exe", or only a folder of that name: the status and
// one box say so, nothing is started.
TEST(CreateStructure, MissingExecutableIsReportedOnce) {
    for (bool folderOfThatName : {false, true}) {
        WizardFixture f;
        if (folderOfThatName) {
            ASSERT_TRUE(platform::CreateDirectory(f.App("Tarvolin.exe")));
        }
        int busyDuringBox = -1;
        f.Ui.OnMessageBox = [&](const auto&) { busyDuringBox = f.State.Busy; };

        firstinstall::CreateStructure(f.Wizard);

        EXPECT_EQ(f.Ui.StatusTexts,
                  std::vector<std::string>{"Chyba. Soubor \"Tarvolin.exe\" nelze nalézt."});
        ASSERT_EQ(f.Ui.Boxes.size(), 1u);
        EXPECT_EQ(f.Ui.Boxes[0].Text, "Soubor \"Tarvolin.exe\" nelze nalézt.  ");
        EXPECT_EQ(f.Ui.Boxes[0].Caption, "Chyba (Tarvolín)");
        EXPECT_EQ(f.Ui.Boxes[0].Flags, shell::MB_OK | shell::MB_ICONERROR);
        EXPECT_EQ(busyDuringBox, 1);
        EXPECT_TRUE(f.Launcher.Starts.empty());
        EXPECT_EQ(f.State.Busy, 0);
        EXPECT_EQ(platform::GetCurrentDir(), RealDir(f.Dir.Path()));
    }
}

// The executable is there (the script need not be): the status is set first,
// then exactly one start, the script path quoted as one argument even with
// blanks in the folder. The working folder is the installation folder then
// and afterwards.
TEST(CreateStructure, PresentExecutableIsStartedOnceWithTheScript) {
    WizardFixture f;
    f.State.AppDir = f.Dir.Dir() + "Moje Firma/Tarvolín 2/";
    testsupport::WriteFile(f.App("Tarvolin.exe"), "#!/bin/sh\n");
    ASSERT_TRUE(platform::SetCurrentDir("/"));
    std::string statusAtStart;
    int busyAtStart = -1;
    f.Launcher.OnStart = [&](const auto&) {
        statusAtStart = f.Ui.LastStatus();
        busyAtStart = f.State.Busy;
    };

    firstinstall::CreateStructure(f.Wizard);

    EXPECT_EQ(f.Ui.StatusTexts, std::vector<std::string>{kStarted});
    EXPECT_TRUE(f.Ui.Boxes.empty());
    ASSERT_EQ(f.Launcher.Starts.size(), 1u);
    EXPECT_EQ(f.Launcher.Starts[0].CommandLine,
              "Tarvolin.exe -reinst \"" + f.State.AppDir + "install/tarvolin.sql\" \"illjcfymv\"");
    EXPECT_EQ(f.Launcher.Starts[0].Show, 5);
    const std::string appDir = RealDir(f.State.AppDir);
    EXPECT_EQ(f.Launcher.Starts[0].WorkingDir, appDir);
    EXPECT_EQ(statusAtStart, kStarted);
    EXPECT_EQ(busyAtStart, 1);
    EXPECT_EQ(f.State.Busy, 0);
    EXPECT_EQ(platform::GetCurrentDir(), appDir);
}

// With the real launcher, the main application receives the switch, the
// script path as one argument and the fixed word, in the installation folder.
TEST(CreateStructure, MainApplicationReceivesItsArguments) {
    WizardFixture f;
    f.State.AppDir = f.Dir.Dir() + "Moje Firma/";
    const std::string log = f.Dir / "started.log";
    testsupport::WriteStubCompanion(f.App("Tarvolin.exe"), log);
    platform::PosixLauncher launcher;
    shell::Wizard wizard{f.State, f.Ui, launcher};

    firstinstall::CreateStructure(wizard);

    std::vector<std::string> lines = testsupport::WaitForLogLines(log, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], RealDir(f.State.AppDir) + " [-reinst] [" + f.State.AppDir +
                            "install/tarvolin.sql] [illjcfymv]");
    EXPECT_EQ(f.Ui.StatusTexts, std::vector<std::string>{kStarted});
}

}  // namespace
