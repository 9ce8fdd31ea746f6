/*
 * End-to-end tests of reinstall::Reinstall, run through a shell::Wizard built from recording
 * desktop and launcher doubles. The fixture lays out an installation in a temporary root, and each
 * test writes a package zip into install/. The run starts from "/", and the test then checks the
 * message boxes, status texts, launches, sleeps and resulting file tree. Every box records the
 * wizard's Busy value at the moment it is shown. ExpectRunEnded checks the common ending,
 * including that each box came while Busy was 1. The failure and signature tables compare a
 * snapshot of the whole tree taken before the run with the tree after it. Signature checks are
 * made only when a public key is passed through RunWithKey.
 */
#include "reinstall/reinstall_procedure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/desktop.h"
#include "shell/package_list.h"
#include "support/minisign_signer.h"
#include "support/recording_desktop.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"
#include "support/write_obstacles.h"
#include "support/zip_builder.h"
#include "updates/package_signature.h"

namespace {

using testsupport::FileEntry;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::WriteZip;
using testsupport::ZipEntry;

// The expected texts are compared exactly, trailing spaces and CR LF included.
constexpr const char* kConfirm =
    "Před reinstalací musí být aplikace Tarvolín ukončena! Nikdo nesmí v databázi pracovat!   \r\n"
    "Pokračovat?";
constexpr const char* kRunning = "Reinstalace, prosím čekejte...";
constexpr const char* kFailed = "Chyba. Reinstalace se nezdařila.";
constexpr const char* kUnpacked = "Rozbalení a nakopírování souborů úspěšně dokončeno.";
constexpr const char* kNotFound =
    "Reinstalační balíček nebyl nalezen (příp. jste nic nevybrali).  ";
constexpr const char* kNoVersion = "Reinstalační balíček neobsahuje informace o své verzi.  ";
constexpr const char* kTooOld = "Reinstalační balíček je již neplatný pro Vaši verzi databáze.  ";
// Shown as the second box, before the upgrade is launched, when the package carries an SQL entry.
constexpr const char* kUpgradeText =
    "Reinstalační balíček obsahuje také databázový SQL skript.\r\n"
    "Nyní bude spuštěn Tarvolín ve speciálním reinstalačním režimu  \r\n"
    "(jamkile se přihlásíte, okamžitě naběhne Query Analyzer a spustí skript).\r\n"
    "\r\n"
    "Pokud nastane chyba, instalace se nezdařila, je třeba vše obnovit ze\r\n"
    "zálohy a kontaktovat nás.";

// The version entry must have exactly this lowercase name at the package root; other cases or a
// folder prefix give kNoVersion.
ZipEntry Version(const std::string& text) { return FileEntry("tarvolin_verze.txt", text); }

// The status shown while an entry is processed: kRunning followed by the entry name in brackets.
std::string Running(const std::string& entry) { return std::string(kRunning) + " [" + entry + "]"; }

// An installation in <root>/app with an old-build main executable (it answers
// 0.18 without being started) and a package list pointing at install/.
class ReinstallTest : public ::testing::Test {
  public:  // the failure table's set-up functions reach in
    // The current folder is saved because Run changes it, and TearDown restores it for later
    // tests.
    void SetUp() override {
        previousDir_ = platform::GetCurrentDir();
        app = root / "app/";
        state.AppDir = app;
        // AppDir keeps a trailing slash while StartDir has none; ExpectRunEnded expects the run to
        // leave the current folder at StartDir.
        state.StartDir = root / "app";
        state.LocaleDecimalSeparator = ".";
        WriteFile(app + "Tarvolin.exe", "old main program");
        WriteFile(app + "install/readme.txt", "packages go here");
        // One Yes, consumed by the confirmation box.
        ui.Answers = {shell::IDYES};
        ui.Selected = "pkg.zip";
        // Records state.Busy at every box so ExpectRunEnded can check it was 1 each time.
        ui.OnMessageBox = [this](const testsupport::RecordingDesktop::Box&) {
            busyAtBoxes.push_back(state.Busy);
        };
    }
    void TearDown() override { platform::SetCurrentDir(previousDir_); }

    void Package(const std::vector<ZipEntry>& entries) {
        WriteZip(app + "install/pkg.zip", entries);
    }

    void Run() {
        // Starting from "/" lets ExpectRunEnded see that the procedure switched to the app folder.
        platform::SetCurrentDir("/");
        reinstall::Reinstall(wizard);
    }

    // The tables pass either the path from PublicKeyFile or plain text that is not a key.
    void RunWithKey(const std::string& publicKey) {
        platform::SetCurrentDir("/");
        reinstall::Reinstall(wizard, publicKey);
    }

    // The package's signature file, made by signer over the package as it is now.
    void SignPackage(const testsupport::MinisignSigner& signer) {
        WriteFile(app + "install/pkg.zip.minisig", signer.Sign(ReadFile(app + "install/pkg.zip")));
    }

    // What every run that got past the confirmation ends with.
    void ExpectRunEnded() {
        // Busy back to 0, hourglass off and exactly one reread, on success and on failure alike.
        EXPECT_EQ(state.Busy, 0);
        EXPECT_FALSE(ui.Hourglass);
        EXPECT_EQ(ui.RereadCalls, 1);
        EXPECT_EQ(platform::GetCurrentDir(), root / "app");
        ASSERT_FALSE(ui.Boxes.empty());
        EXPECT_EQ(ui.Boxes[0].Text, kConfirm);
        EXPECT_EQ(ui.Boxes[0].Caption, "Upozornění");
        EXPECT_EQ(ui.Boxes[0].Flags,
                  shell::MB_YESNOCANCEL | shell::MB_ICONWARNING | shell::MB_DEFBUTTON1);
        for (int busy : busyAtBoxes) EXPECT_EQ(busy, 1);
    }

    testsupport::TempDir root;
    std::string app;
    shell::WizardState state;
    testsupport::RecordingDesktop ui;
    testsupport::RecordingLauncher launcher;
    // Members are constructed in declaration order, so state, ui and launcher exist before the
    // wizard is built from them.
    shell::Wizard wizard{state, ui, launcher};
    std::vector<int> busyAtBoxes;
    // Reset after each table case, so no file is left marked immutable.
    std::unique_ptr<testsupport::ImmutableFile>
        obstacle;  // a file that cannot be moved or replaced

  private:
    std::string previousDir_;
};

// The copy list sends .sql to install/, .dll to an absolute folder that does not yet exist, and
// .cfg to conf/. Entries with no listed extension go under the app folder, keeping their own
// folders. The version and copy-list entries leave no file behind.
TEST_F(ReinstallTest, InstallsEveryEntryWhereTheCopyListSendsIt) {
    const std::string shared = root / "shared/lib";  // absolute, not there yet
    ZipEntry folder = FileEntry("empty/", "");
    folder.Folder = true;
    Package({Version("0.19\r\n"),
             FileEntry("tarvolin_copy.txt",
                       "[.sql]\r\ninstall\r\n[.dll]\r\n" + shared + "\r\n[.cfg]\r\nconf\r\n"),
             FileEntry("Tarvolin.exe", "new main program"),
             FileEntry("tarvolin.sql", "ALTER TABLE x;"), FileEntry("lib.dll", "library"),
             FileEntry("sub/deep/readme.md", "read me"), FileEntry("tarvolin.cfg", "cfg"), folder});
    // The ".old" name is already taken, so the package must move to pkg.zip.old.old and the
    // earlier file stays untouched.
    WriteFile(app + "install/pkg.zip.old", "an earlier package");
    // Runs when the upgrade is launched, proving the package was renamed before that.
    launcher.OnStart = [this](const testsupport::RecordingLauncher::StartRecord&) {
        // The package is renamed before the upgrade starts.
        EXPECT_FALSE(testsupport::Exists(app + "install/pkg.zip"));
        EXPECT_TRUE(testsupport::Exists(app + "install/pkg.zip.old.old"));
    };

    EXPECT_EQ(shell::ListPackages(app + "install"), std::vector<std::string>{"pkg.zip"});
    Run();
    ExpectRunEnded();

    EXPECT_TRUE(shell::ListPackages(app + "install").empty());
    EXPECT_EQ(ReadFile(app + "Tarvolin.exe"), "new main program");
    EXPECT_EQ(ReadFile(app + "install/tarvolin.sql"), "ALTER TABLE x;");
    EXPECT_EQ(ReadFile(shared + "/lib.dll"), "library");
    EXPECT_EQ(ReadFile(app + "sub/deep/readme.md"), "read me");
    EXPECT_EQ(ReadFile(app + "conf/tarvolin.cfg"), "cfg");
    EXPECT_TRUE(platform::DirectoryExists(app + "empty"));
    EXPECT_EQ(ReadFile(app + "install/pkg.zip.old"), "an earlier package");
    EXPECT_TRUE(testsupport::Exists(app + "install/pkg.zip.old.old"));
    EXPECT_FALSE(testsupport::Exists(app + "install/pkg.zip"));
    EXPECT_FALSE(testsupport::Exists(app + "install/tarvolin_verze.txt"));
    EXPECT_FALSE(testsupport::Exists(app + "install/tarvolin_copy.txt"));
    EXPECT_FALSE(testsupport::Exists(app + "tarvolin.sql"));
    // No temporary ".tarvolin-" names may remain anywhere in the tree.
    for (const auto& entry : testsupport::SnapshotTree(root.Path())) {
        EXPECT_EQ(entry.find(".tarvolin-"), std::string::npos) << entry;
    }

    EXPECT_EQ(
        ui.StatusTexts,
        (std::vector<std::string>{
            kRunning, Running("tarvolin_verze.txt"), Running("tarvolin_copy.txt"),
            Running("Tarvolin.exe"), Running("tarvolin.sql"), Running("lib.dll"),
            Running("sub/deep/readme.md"), Running("tarvolin.cfg"), Running("empty/"), kUnpacked,
            "Dokončeno. Rozbalení a nakopírování souborů úspěšně dokončeno. SQL skript byl "
            "spuštěn."}));
    ASSERT_EQ(ui.Boxes.size(), 2u);
    EXPECT_EQ(ui.Boxes[1].Text, kUpgradeText);
    EXPECT_EQ(ui.Boxes[1].Caption, "Upgrade databáze");
    EXPECT_EQ(ui.Boxes[1].Flags, shell::MB_OK | shell::MB_ICONWARNING);
    ASSERT_EQ(launcher.Starts.size(), 1u);
    // The launch runs the main program with -reinst, the script's path in install/ and a fixed
    // last argument.
    EXPECT_EQ(launcher.Starts[0].CommandLine,
              "Tarvolin.exe -reinst \"" + app + "install/tarvolin.sql\" \"illjcfymv\"");
    EXPECT_EQ(launcher.Starts[0].Show, platform::SW_SHOW);
    EXPECT_EQ(launcher.Starts[0].WorkingDir, root / "app");
    // Six installed entries (the executable, script, library, readme, cfg and folder) give 6 × 100
    // ms. ProcessMessages is called for all eight entries.
    EXPECT_EQ(ui.SleptMs, 6 * 100);  // the pause per installed entry, none for the control entries
    EXPECT_EQ(ui.ProcessMessagesCalls, 8);
    EXPECT_EQ(ui.Events, (std::vector<std::string>{"hourglass-on", "reread", "hourglass-off"}));
}

// Version 0.18 equals the installed one and is accepted. With no SQL entry there is no upgrade
// box, no launch and no pause.
TEST_F(ReinstallTest, PackageWithOnlyItsVersionAndNoScript) {
    Package({Version("0.18")});
    Run();
    ExpectRunEnded();
    EXPECT_EQ(ui.StatusTexts,
              (std::vector<std::string>{kRunning, Running("tarvolin_verze.txt"), kUnpacked}));
    EXPECT_EQ(ui.Boxes.size(), 1u);
    EXPECT_TRUE(launcher.Starts.empty());
    EXPECT_TRUE(testsupport::Exists(app + "install/pkg.zip.old"));
    EXPECT_EQ(ui.SleptMs, 0);
}

// "db/Upgrade.SQL" counts as the script by its extension in any case, yet with no copy list it
// stays under db/. " 0,2 " is trimmed and read with the ',' separator: 0.2 ≥ 0.18.
TEST_F(ReinstallTest, AnSqlEntryOfAnyNameStartsTheUpgradeAndTheSeparatorComesFromTheState) {
    state.LocaleDecimalSeparator = ",";
    Package({FileEntry("db/Upgrade.SQL", "script"), Version(" 0,2 \r\n")});
    Run();
    ExpectRunEnded();
    EXPECT_EQ(ReadFile(app + "db/Upgrade.SQL"), "script");
    ASSERT_EQ(launcher.Starts.size(), 1u);
    EXPECT_EQ(launcher.Starts[0].CommandLine,
              "Tarvolin.exe -reinst \"" + app + "install/tarvolin.sql\" \"illjcfymv\"");
}

// Both No and Cancel must stop before any status, hourglass or file change.
TEST_F(ReinstallTest, DecliningDoesNothing) {
    Package({Version("0.19"), FileEntry("a.txt", "a")});
    const auto before = testsupport::SnapshotTree(root.Path());
    for (int answer : {shell::IDNO, shell::IDCANCEL}) {
        ui.Answers = {answer};
        ui.Boxes.clear();
        Run();
        EXPECT_EQ(ui.Boxes.size(), 1u);
        EXPECT_EQ(state.Busy, 0);
        EXPECT_TRUE(ui.StatusTexts.empty());
        EXPECT_TRUE(ui.Events.empty());
        EXPECT_TRUE(launcher.Starts.empty());
        EXPECT_EQ(testsupport::SnapshotTree(root.Path()), before);
    }
}

// Every failure: the same ending, the Part's message, and the installation
// exactly as it was, byte for byte over the whole tree.
TEST_F(ReinstallTest, FailuresChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(ReinstallTest&)> setUp;
        std::string message;
        std::string lastEntry;  // the entry whose status text came before the failure, if any
    };
    // Wraps a fixed entry list as a set-up function that writes the package.
    auto package = [](std::vector<ZipEntry> entries) {
        return [entries](ReinstallTest& t) { t.Package(entries); };
    };
    ZipEntry encrypted = FileEntry("secret.txt", "secret");
    encrypted.Password = "pw";
    ZipEntry badCrc = FileEntry("bad.txt", "damaged data");
    badCrc.WrongCrc = true;
    ZipEntry docs = FileEntry("docs/", "");
    docs.Folder = true;
    // Entries that replace, add and create before the one that cannot be saved.
    const std::vector<ZipEntry> before = {Version("0.19"),
                                          FileEntry("tarvolin_copy.txt", "[.dat]\r\ndata\r\n"),
                                          FileEntry("Tarvolin.exe", "new main program"),
                                          FileEntry("a.txt", "new a"),
                                          FileEntry("linked.txt", "through the link?"),
                                          FileEntry("new.txt", "new"),
                                          FileEntry("sub/deeper/b.txt", "b"),
                                          FileEntry("d.dat", "data"),
                                          docs,
                                          FileEntry("a.txt", "a written twice")};
    // Builds a package in which many entries succeed before the failing one, followed by z.txt,
    // which must never be reached. It also prepares old files to be replaced, a file blocking a
    // needed folder, and a link from linked.txt to outside.txt above the app folder. Restoring all
    // of these is what the snapshot comparison checks.
    auto halfWay = [&](ZipEntry failing) {
        std::vector<ZipEntry> entries = before;
        entries.push_back(failing);
        entries.push_back(FileEntry("z.txt", "never reached"));
        return [entries](ReinstallTest& t) {
            WriteFile(t.app + "a.txt", "old a");
            WriteFile(t.app + "bad.txt", "old bad");
            WriteFile(t.app + "secret.txt", "old secret");
            WriteFile(t.app + "blocker", "a file where a folder is needed");
            WriteFile(t.root / "outside.txt", "outside");
            ASSERT_EQ(symlink("../outside.txt", (t.app + "linked.txt").c_str()), 0);
            t.Package(entries);
        };
    };
    std::vector<Case> cases = {
        {"nothing selected", [](ReinstallTest& t) { t.ui.Selected = ""; }, kNotFound, ""},
        {"package gone", [](ReinstallTest& t) { t.ui.Selected = "gone.zip"; }, kNotFound, ""},
        {"not a zip", [](ReinstallTest& t) { WriteFile(t.app + "install/pkg.zip", "not a zip"); },
         kNoVersion, ""},
        {"empty zip", package({}), kNoVersion, ""},
        {"damaged end record",
         [](ReinstallTest& t) {
             t.Package({Version("0.19"), FileEntry("a.txt", "a")});
             // A valid package whose central directory is then cut short must still be reported as
             // having no version.
             WriteFile(t.app + "install/pkg.zip",
                       testsupport::WithShortCentralDirectory(ReadFile(t.app + "install/pkg.zip")));
         },
         kNoVersion, ""},
        {"no version entry", package({FileEntry("a.txt", "a")}), kNoVersion, ""},
        {"version entry in other case", package({FileEntry("Tarvolin_Verze.txt", "0.19")}),
         kNoVersion, ""},
        {"version entry in a folder", package({FileEntry("pkg/tarvolin_verze.txt", "0.19")}),
         kNoVersion, ""},
        {"version entry cannot be extracted",
         [](ReinstallTest& t) {
             ZipEntry version = Version("0.19");
             version.Password = "pw";
             t.Package({version, FileEntry("a.txt", "a")});
         },
         "Cannot open file \"" + app + "install/tarvolin_verze.txt\". No such file or directory",
         ""},
        {"older package", package({Version("0.17"), FileEntry("a.txt", "a")}), kTooOld, ""},
        {"version no number", package({Version("1.2.3"), FileEntry("a.txt", "a")}),
         "'1.2.3' is not a valid floating point value", ""},
        {"main program missing",
         [](ReinstallTest& t) {
             platform::DeleteFile(t.app + "Tarvolin.exe");
             t.Package({Version("0.19"), FileEntry("a.txt", "a")});
         },
         "Soubor \"Tarvolin.exe\" nelze nalézt.  ", ""},
        {"cannot be saved", halfWay(FileEntry("blocker/x.txt", "x")),
         "Soubor \"blocker/x.txt\" se nepodařilo uložit.   ", "blocker/x.txt"},
        {"damaged CRC", halfWay(badCrc), "Soubor \"bad.txt\" se nepodařilo uložit.   ", "bad.txt"},
        {"encrypted", halfWay(encrypted), "Soubor \"secret.txt\" se nepodařilo uložit.   ",
         "secret.txt"},
        {"target cannot be moved aside",
         [halfWay](ReinstallTest& t) {
             halfWay(FileEntry("fixed.txt", "new"))(t);
             WriteFile(t.app + "fixed.txt", "fixed");
             t.obstacle = std::make_unique<testsupport::ImmutableFile>(t.app + "fixed.txt");
         },
         "Soubor \"fixed.txt\" se nepodařilo uložit.   ", "fixed.txt"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The root is removed and recreated and the doubles are reset, so each case starts from
        // the same tree.
        testsupport::RemoveTree(root.Path());
        ASSERT_EQ(mkdir(root.Path().c_str(), 0700), 0);
        WriteFile(app + "Tarvolin.exe", "old main program");
        WriteFile(app + "install/readme.txt", "packages go here");
        // A fresh desktop also drops the OnMessageBox hook, which is therefore set again.
        ui = testsupport::RecordingDesktop();
        ui.Answers = {shell::IDYES};
        ui.Selected = "pkg.zip";
        ui.OnMessageBox = [this](const testsupport::RecordingDesktop::Box&) {
            busyAtBoxes.push_back(state.Busy);
        };
        launcher.Starts.clear();
        obstacle.reset();
        c.setUp(*this);
        // When the immutable flag could not be applied, the case is reported as a failure and
        // skipped.
        if (obstacle && !obstacle->Applied()) {
            ADD_FAILURE() << "the immutable flag is refused here; case not run";
            continue;
        }
        // Taken after the case's set-up, so the run must restore exactly this tree.
        const auto snapshot = testsupport::SnapshotTree(root.Path());

        Run();
        ExpectRunEnded();
        ASSERT_EQ(ui.Boxes.size(), 2u);
        EXPECT_EQ(ui.Boxes[1].Text, c.message);
        EXPECT_EQ(ui.Boxes[1].Caption, "Chyba (Tarvolín)");
        EXPECT_EQ(ui.Boxes[1].Flags, shell::MB_OK | shell::MB_ICONERROR);
        ASSERT_GE(ui.StatusTexts.size(), 2u);
        EXPECT_EQ(ui.StatusTexts.front(), kRunning);
        EXPECT_EQ(ui.StatusTexts.back(), kFailed);
        // With no last entry the failure came before any entry, so only kRunning and kFailed are
        // shown.
        if (!c.lastEntry.empty()) {
            EXPECT_EQ(ui.StatusTexts[ui.StatusTexts.size() - 2], Running(c.lastEntry));
        } else {
            EXPECT_EQ(ui.StatusTexts.size(), 2u);
        }
        EXPECT_TRUE(launcher.Starts.empty());
        EXPECT_EQ(testsupport::SnapshotTree(root.Path()), snapshot);
        obstacle.reset();
    }
}

}  // namespace

namespace {

// A function-local static makes one key pair, shared by every test that calls this.
const testsupport::MinisignSigner& Publisher() {
    static const testsupport::MinisignSigner publisher;
    return publisher;
}

// The signature file follows the package's renaming: pkg.zip.minisig.old is taken, so it becomes
// pkg.zip.minisig.old.old.
TEST_F(ReinstallTest, WithAKeyASignedPackageInstallsAndItsSignatureTakesTheSameEnding) {
    Package({Version("0.19"), FileEntry("Tarvolin.exe", "new main program")});
    SignPackage(Publisher());
    const std::string signature = ReadFile(app + "install/pkg.zip.minisig");
    WriteFile(app + "install/pkg.zip.old", "an earlier package");
    WriteFile(app + "install/pkg.zip.minisig.old", "its signature");
    RunWithKey(Publisher().PublicKeyFile());
    ExpectRunEnded();
    EXPECT_EQ(ui.Boxes.size(), 1u) << ui.Boxes.back().Text;
    EXPECT_EQ(ui.LastStatus(), kUnpacked);
    EXPECT_EQ(ReadFile(app + "Tarvolin.exe"), "new main program");
    EXPECT_FALSE(testsupport::Exists(app + "install/pkg.zip"));
    EXPECT_FALSE(testsupport::Exists(app + "install/pkg.zip.minisig"));
    EXPECT_TRUE(testsupport::Exists(app + "install/pkg.zip.old.old"));
    EXPECT_EQ(ReadFile(app + "install/pkg.zip.minisig.old.old"), signature);
    EXPECT_EQ(ReadFile(app + "install/pkg.zip.old"), "an earlier package");
    EXPECT_EQ(ReadFile(app + "install/pkg.zip.minisig.old"), "its signature");
}

// Without a key, even a bogus signature file is renamed to .old along with the package.
TEST_F(ReinstallTest, WithoutAKeyTheSignatureIsNotLookedAtButGoesAlong) {
    Package({Version("0.19"), FileEntry("Tarvolin.exe", "new main program")});
    WriteFile(app + "install/pkg.zip.minisig", "not a signature");
    Run();
    ExpectRunEnded();
    EXPECT_EQ(ui.Boxes.size(), 1u) << ui.Boxes.back().Text;
    EXPECT_EQ(ReadFile(app + "Tarvolin.exe"), "new main program");
    EXPECT_EQ(ReadFile(app + "install/pkg.zip.minisig.old"), "not a signature");
}

// A package that is not signed by the publisher is refused before anything
// is extracted or asked: the tree stays exactly as it was.
TEST_F(ReinstallTest, WithAKeyUnsignedOrTamperedPackagesAreRefused) {
    // A second key pair, different from the publisher's.
    testsupport::MinisignSigner stranger;
    const std::string key = Publisher().PublicKeyFile();
    struct Case {
        const char* Name;
        std::function<void(ReinstallTest&)> SetUp;
        std::string Message;
        std::string Key;
    };
    // The expected text comes from updates::UnsignedReinstallMessage with the package name and the
    // problem.
    auto refused = [](const std::string& problem) {
        return updates::UnsignedReinstallMessage("pkg.zip", problem);
    };
    const Case cases[] = {
        {"no signature file", [](ReinstallTest&) {}, refused("podpis chybí"), key},
        {"one byte of the package changed after signing",
         [](ReinstallTest& t) {
             t.SignPackage(Publisher());
             std::string bytes = ReadFile(t.app + "install/pkg.zip");
             // Flips the lowest bit of the middle byte.
             bytes[bytes.size() / 2] ^= 0x01;
             WriteFile(t.app + "install/pkg.zip", bytes);
         },
         refused("podpis nesouhlasí s obsahem balíčku"), key},
        {"signed by another key", [&](ReinstallTest& t) { t.SignPackage(stranger); },
         refused("podpis byl vytvořen jiným klíčem"), key},
        {"signature file damaged",
         [](ReinstallTest& t) {
             t.SignPackage(Publisher());
             WriteFile(t.app + "install/pkg.zip.minisig",
                       ReadFile(t.app + "install/pkg.zip.minisig").substr(0, 100));
         },
         refused("soubor s podpisem je poškozený"), key},
        {"the signature of the package that was installed before",
         [](ReinstallTest& t) {
             // A publisher signature over different bytes (the package plus "older") must not
             // match.
             WriteFile(t.app + "install/pkg.zip.minisig",
                       Publisher().Sign(ReadFile(t.app + "install/pkg.zip") + "older"));
         },
         refused("podpis nesouhlasí s obsahem balíčku"), key},
        {"a key setting that is no key", [](ReinstallTest& t) { t.SignPackage(Publisher()); },
         "Veřejný klíč pro ověřování aktualizací (TARVOLIN_UPDATE_PUBLIC_KEY) není platný.",
         "not a key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only install/ is cleared; the app folder and its main program stay between cases.
        testsupport::RemoveTree(app + "install");
        ui = testsupport::RecordingDesktop();
        ui.Answers = {shell::IDYES};
        ui.Selected = "pkg.zip";
        // A stale copy list left in install/ must survive, since the snapshot has to match.
        WriteFile(app + "install/tarvolin_copy.txt", "[.sql]\r\ninstall\r\n");  // stale, stays
        Package({Version("0.19"), FileEntry("Tarvolin.exe", "new main program"),
                 FileEntry("tarvolin.sql", "script")});
        c.SetUp(*this);
        const auto snapshot = testsupport::SnapshotTree(root.Path());

        RunWithKey(c.Key);
        ExpectRunEnded();
        ASSERT_EQ(ui.Boxes.size(), 2u);
        EXPECT_EQ(ui.Boxes[1].Text, c.Message);
        EXPECT_EQ(ui.Boxes[1].Caption, "Chyba (Tarvolín)");
        // Exactly two statuses: the refusal comes before any entry is processed.
        EXPECT_EQ(ui.StatusTexts, (std::vector<std::string>{kRunning, kFailed}));
        EXPECT_TRUE(launcher.Starts.empty());
        EXPECT_EQ(testsupport::SnapshotTree(root.Path()), snapshot);
    }
}

}  // namespace
