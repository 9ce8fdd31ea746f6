/*
 * Pins the exact command lines of the companion programs and scripts, and checks that paths
 * containing blanks are quoted so platform::SplitCommandLine keeps each one as a single argument.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "shell/companions.h"

namespace {

TEST(Companions, CommandLinesAreFixed) {
    EXPECT_EQ(shell::BackupCommand(), "wscript.exe tarvolin_backup.vbs");
    EXPECT_EQ(shell::AfterStartUpCommand(), "wscript.exe tarvolin_install_AfterStartUp.vbs");
    EXPECT_EQ(shell::CreateMenuCommand(), "wscript.exe tarvolin_install_CreateMenu.vbs 7");
    EXPECT_EQ(shell::InstallBatchCommand("3"), "tarvolin_install.bat 3");
    EXPECT_EQ(shell::VersionQueryCommand(), "Tarvolin.exe -ver");
    // The folder argument must end with "/", since "install/tarvolin.sql" is appended to it
    // directly; the last quoted argument is a fixed literal.
    EXPECT_EQ(shell::ReinstCommand("/opt/shop/"),
              "Tarvolin.exe -reinst \"/opt/shop/install/tarvolin.sql\" \"illjcfymv\"");
}

TEST(Companions, PathsWithBlanksStayOneArgument) {
    EXPECT_EQ(platform::SplitCommandLine(shell::ReinstCommand("/opt/My Shop/")),
              (std::vector<std::string>{"Tarvolin.exe", "-reinst", "/opt/My Shop/install/tarvolin.sql",
                                        "illjcfymv"}));
    EXPECT_EQ(shell::HelpDocumentCommand("xdg-open", "/opt/My Shop/", "jet40.pdf"),
              "xdg-open \"/opt/My Shop/help/jet40.pdf\"");
    EXPECT_EQ(platform::SplitCommandLine(shell::HelpDocumentCommand("xdg-open", "/opt/My Shop/", "jet40.pdf")),
              (std::vector<std::string>{"xdg-open", "/opt/My Shop/help/jet40.pdf"}));
    // A placeholder in the browser command stays where it is; an empty browser
    // command leaves the blank in front of the path.
    EXPECT_EQ(shell::HelpDocumentCommand("browser %1", "/a/", "x.pdf"), "browser %1 \"/a/help/x.pdf\"");
    // The browser command is joined with a single blank and the quoted path, without being checked
    // or trimmed.
    EXPECT_EQ(shell::HelpDocumentCommand("", "/a/", "x.pdf"), " \"/a/help/x.pdf\"");
}

}  // namespace
