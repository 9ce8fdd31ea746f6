/*
 * Installs a selected package over the application folder. Reinstall asks for confirmation, makes
 * AppDir the current folder and runs one ReinstallRun. Install checks the optional signature,
 * reads the version and copy-list entries in a first pass over the archive and refuses an older
 * package. It then extracts the other entries in a second pass, renames the package and commits
 * the journal. Any exception from Install leads to Undo, which rolls the journal back, so each
 * SetAside must come before its Extract and each extraction must be recorded for the rollback to
 * restore the folder.
 */
#include "reinstall/reinstall_procedure.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_lines.h"
#include "platform/zip_reader.h"
#include "reinstall/install_journal.h"
#include "reinstall/package_rules.h"
#include "shell/companions.h"
#include "updates/installed_version.h"
#include "updates/package_signature.h"
#include "updates/update_settings.h"

namespace reinstall {
namespace {

constexpr const char* kConfirmText =
    "Před reinstalací musí být aplikace Tarvolín ukončena! Nikdo nesmí v databázi pracovat!   \r\n"
    "Pokračovat?";
constexpr const char* kRunningStatus = "Reinstalace, prosím čekejte...";
constexpr const char* kNotFound =
    "Reinstalační balíček nebyl nalezen (příp. jste nic nevybrali).  ";
constexpr const char* kNoVersion = "Reinstalační balíček neobsahuje informace o své verzi.  ";
constexpr const char* kTooOld = "Reinstalační balíček je již neplatný pro Vaši verzi databáze.  ";
constexpr const char* kUnpackedStatus = "Rozbalení a nakopírování souborů úspěšně dokončeno.";
constexpr const char* kFailedStatus = "Chyba. Reinstalace se nezdařila.";
constexpr const char* kUpgradeCaption = "Upgrade databáze";
constexpr const char* kUpgradeText =
    "Reinstalační balíček obsahuje také databázový SQL skript.\r\n"
    "Nyní bude spuštěn Tarvolín ve speciálním reinstalačním režimu  \r\n"
    "(jamkile se přihlásíte, okamžitě naběhne Query Analyzer a spustí skript).\r\n"
    "\r\n"
    "Pokud nastane chyba, instalace se nezdařila, je třeba vše obnovit ze\r\n"
    "zálohy a kontaktovat nás.";
constexpr const char* kUpgradeStatus =
    "Dokončeno. Rozbalení a nakopírování souborů úspěšně dokončeno. SQL skript byl spuštěn.";

// Relative paths, resolved against AppDir once Reinstall has made it current; the control entries
// are copied here only to be read and deleted again.
constexpr const char* kVersionTemp = "install/tarvolin_verze.txt";
constexpr const char* kCopyListTemp = "install/tarvolin_copy.txt";

std::string SaveFailedMessage(const std::string& entryName) {
    return "Soubor \"" + entryName + "\" se nepodařilo uložit.   ";
}

void DeleteIfPresent(const std::string& path) {
    if (platform::FileExists(path)) platform::DeleteFile(path);
}

// One run of the reinstall, from the package selection to the ".old" rename.
class ReinstallRun {
  public:
    ReinstallRun(shell::Wizard& wizard, const std::string& publicKey)
        : wizard_(wizard), publicKey_(publicKey) {}

    // Installs the package; throws the failure the user is shown.
    void Install() {
        // The package is looked for in the install folder below AppDir; an empty selection is
        // reported like a missing file.
        packageName_ = wizard_.Ui.SelectedPackage();
        const std::string packagePath = "install/" + packageName_;
        if (packageName_.empty() || !platform::FileExists(packagePath)) {
            throw shell::OperationError(kNotFound);
        }
        const std::string signaturePath = updates::SignatureFileName(packagePath);
        // With no key the signature file is neither checked nor required, but it is still renamed
        // along at the end.
        if (!publicKey_.empty()) CheckSignature(packagePath, signaturePath);
        DeleteIfPresent(kVersionTemp);
        // A file that is no archive leaves a closed reader with Count() 0, so no version entry is
        // found below and kNoVersion is thrown.
        archive_.Open(packagePath);
        const int count = archive_.Count();
        // Without a copy-list entry the list stays empty, every ValueAfterKey gives "" and all
        // entries go straight below AppDir.
        copyList_.clear();

        // This first pass reads only the control entries, so the version is checked before any
        // installation file is touched; stage_ is 1 only if a version entry was found.
        ReadControlEntries(count);
        if (stage_ != 1) throw shell::OperationError(kNoVersion);
        // A version text that is no number throws from here and is handled like any other failure.
        if (!PackageVersionAccepted(installedVersion_, packageVersion_,
                                    wizard_.State.LocaleDecimalSeparator)) {
            throw shell::OperationError(kTooOld);
        }
        InstallEntries(count);

        wizard_.Ui.SetStatusText(kUnpackedStatus);
        // Stage 2 marks that every entry was installed; UpgradeDue requires it.
        stage_ = 2;
        archive_.Close();
        // ".old" is added until the name is free: with "pkg.zip.old" present, the package becomes
        // "pkg.zip.old.old".
        std::string newName = packagePath;
        while (platform::FileExists(newName)) newName += ".old";
        platform::RenameFile(packagePath, newName);
        // The signature goes along and keeps its pairing: "pkg.zip.old" has
        // "pkg.zip.minisig.old".
        if (platform::FileExists(signaturePath)) {
            platform::RenameFile(signaturePath, signaturePath + newName.substr(packagePath.size()));
        }
        // Commit deletes the set-aside originals, so it comes last; after it nothing of the run
        // can be undone.
        journal_.Commit();
    }

    // Puts the installation back and closes the archive after a failure.
    void Undo() {
        // failed_ keeps UpgradeDue false, whatever stage_ had reached when the failure came.
        failed_ = true;
        archive_.Close();
        journal_.Rollback();
    }

    bool UpgradeDue() const { return !failed_ && stage_ == 2 && !sqlEntryName_.empty(); }

  private:
    // With the publisher's key set, a package is installed only with a valid
    // signature file beside it; the check comes before anything is extracted.
    void CheckSignature(const std::string& packagePath, const std::string& signaturePath) {
        updates::PackageSignatureCheck check(publicKey_);
        std::optional<std::string> signature;
        // An absent signature file is passed as an empty optional, leaving the verdict to Problem.
        if (platform::FileExists(signaturePath)) {
            signature = platform::ReadFileBytes(signaturePath);
        }
        std::string problem = check.Problem(packagePath, signature);
        if (!problem.empty()) {
            throw shell::OperationError(updates::UnsignedReinstallMessage(packageName_, problem));
        }
    }

    void ReadControlEntries(int count) {
        // Both names are compared for every entry; if one occurs more than once, the last
        // occurrence's contents win.
        for (int i = 0; i < count; ++i) {
            const std::string name = ReduceEntryName(archive_.StoredName(i));
            if (name == kVersionEntryName) {
                ExtractControlEntry(i, kVersionTemp);
                // The installed version is read only when the package has a version entry.
                installedVersion_ = updates::GetInstalledVersion(wizard_);
                packageVersion_ = platform::TrimControl(platform::ReadTextCrLf(kVersionTemp));
                stage_ = 1;
                DeleteIfPresent(kVersionTemp);
            }
            if (name == kCopyListEntryName) {
                ExtractControlEntry(i, kCopyListTemp);
                copyList_ = platform::ReadTextCrLf(kCopyListTemp);
                DeleteIfPresent(kCopyListTemp);
            }
        }
    }

    // The temporary copy of a control entry goes through the journal as well,
    // so that a failure before it is deleted again leaves no trace of it.
    void ExtractControlEntry(int index, const std::string& path) {
        // Setting aside first lets Rollback bring back a file that already stood at the temporary
        // path; whether the file exists afterwards decides whether it is recorded.
        journal_.SetAside(path);
        archive_.Extract(index, path);
        if (platform::FileExists(path)) journal_.FileWritten(path);
    }

    // Targets are relative to AppDir unless the copy list names an absolute folder.
    std::string InAppDir(const std::string& path) const {
        // A folder starting with "/" is used as it is; any other path is joined to AppDir with no
        // separator added.
        return !path.empty() && path[0] == '/' ? path : wizard_.State.AppDir + path;
    }

    void InstallEntries(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = ReduceEntryName(archive_.StoredName(i));
            // The status names every entry, control entries included; ProcessMessages keeps the
            // window responsive during the loop.
            wizard_.Ui.SetStatusText(std::string(kRunningStatus) + " [" + name + "]");
            wizard_.Ui.ProcessMessages();
            if (name == kCopyListEntryName || name == kVersionEntryName) continue;

            // CopyListKey lowers the case, so "Upgrade.SQL" counts as well; the last such entry is
            // the one remembered.
            if (CopyListKey(name) == "[.sql]") sqlEntryName_ = name;
            // Example: a copy list holding "[.dll]= bin" CR LF sends "x\y.dll" to AppDir +
            // "bin/x/y.dll". A folder is recorded only if this call created it.
            std::string folder = ValueAfterKey(CopyListKey(name), copyList_);
            if (!folder.empty()) {
                const std::string folderPath = InAppDir(folder);
                if (!platform::DirectoryExists(folderPath) &&
                    platform::CreateDirectory(folderPath)) {
                    journal_.FolderCreated(folderPath);
                }
                folder += "/";
            }
            const std::string target = InAppDir(folder + EntryPath(name));

            // The file standing at the target is set aside, not deleted, so a
            // later failure can bring it back.
            const bool cleared = journal_.SetAside(target);
            wizard_.Ui.Sleep(100);
            // A file that cannot be moved aside ends the run before anything is written over it.
            if (!cleared) throw shell::OperationError(SaveFailedMessage(name));
            std::vector<std::string> createdFolders;
            auto result = archive_.Extract(i, target, &createdFolders);
            // Folders are recorded before the result is checked, so those made by a failed
            // extraction are removed on rollback too.
            journal_.FoldersCreated(createdFolders);
            if (result != platform::ZipReader::kExtracted) {
                throw shell::OperationError(SaveFailedMessage(name));
            }
            // Only a target that exists is recorded for Rollback to delete.
            if (platform::FileExists(target)) journal_.FileWritten(target);
        }
    }

    shell::Wizard& wizard_;
    const std::string publicKey_;
    platform::ZipReader archive_;
    InstallJournal journal_;
    std::string packageName_;
    std::string sqlEntryName_;
    std::string installedVersion_;
    std::string packageVersion_;
    std::string copyList_;
    int stage_ = 0;
    bool failed_ = false;
};

}  // namespace

void Reinstall(shell::Wizard& wizard) {
    // The key comes from the environment's update settings; an empty one skips the signature
    // check.
    Reinstall(wizard, updates::UpdateSettingsFromEnvironment().UpdatePublicKey);
}

void Reinstall(shell::Wizard& wizard, const std::string& updatePublicKey) {
    shell::WizardState& state = wizard.State;
    shell::Desktop& ui = wizard.Ui;
    // Busy is reset on both ways out: the refusal below and the end of the function.
    state.Busy = 1;
    int answer =
        ui.MessageBox(kConfirmText, shell::kWarningCaption,
                      shell::MB_YESNOCANCEL | shell::MB_ICONWARNING | shell::MB_DEFBUTTON1);
    // No and Cancel both end here without any change.
    if (answer != shell::IDYES) {
        state.Busy = 0;
        return;
    }

    ui.SetStatusText(kRunningStatus);
    ui.SetHourglass(true);
    // Making AppDir current resolves the relative install/ paths there; ZipReader also resolves
    // relative extraction targets against the folder that is current when Open is called.
    platform::SetCurrentDir(state.AppDir);
    ReinstallRun run(wizard, updatePublicKey);
    try {
        run.Install();
    } catch (const std::exception& failure) {
        // Any std::exception from Install, not only OperationError, triggers Undo; its what() text
        // is what the user sees.
        run.Undo();
        ui.SetHourglass(false);
        ui.SetStatusText(kFailedStatus);
        ui.MessageBox(failure.what(), shell::kErrorCaption, shell::MB_OK | shell::MB_ICONERROR);
    }

    // Reached after a failure too; UpgradeDue is then false, so only the package list, hourglass
    // and Busy are reset.
    if (run.UpgradeDue()) {
        ui.MessageBox(kUpgradeText, kUpgradeCaption, shell::MB_OK | shell::MB_ICONWARNING);
        ui.SetStatusText(kUpgradeStatus);
        wizard.Launcher.Start(shell::ReinstCommand(state.AppDir), platform::SW_SHOW);
    }
    // The list then shows the package under its ".old" name, or unchanged after a failure.
    ui.RereadPackageList();
    ui.SetHourglass(false);
    state.Busy = 0;
}

}  // namespace reinstall
